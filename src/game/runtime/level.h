// Level: turns one level description into objects on the track and runs it. Pieces are laid end to
// end along +Z behind a level-number piece; the first five get their bits at once and the rest as
// the ball approaches. The world stays still: every frame the mover carries the ball, the camera and
// the hole forward together; near the finish an empty track ahead doubles the speed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "game/levels/level_meta.h"
#include "game/runtime/level_piece.h"

namespace zarn {

class GameController;
class ProtectBall;
class BlackHole;
class ParticleSystem;
class Material;
class Template;

class Level : public Component {
  ZARN_COMPONENT(Level)
 public:
  static constexpr int PreGeneratedPieceCount = 5;
  static constexpr size_t KilledRootCapacity = 1024;
  static const char* const DiffPathNames[5];

  // Level pieces in track order, then the number piece. Raw: the level makes and destroys them
  // (children of its node; the bonus intro, a scene root of the same scene, goes with it).
  std::vector<LevelPiece*> Pieces;
  Ref<MarketingLevels> MarketingLevelsRef;
  float GenerateBallOffset = 3;
  float LevelFinishOffset = 0.5f;
  int TotalGemCount = 0;
  float BallZ = 0;
  float Speed = 0;
  Ref<ProtectBall> ProtectBallRef;
  Ref<BlackHole> BlackHoleRef;
  Ref<Node> FinishLine;
  Ref<Node> KilledAnimRoot;
  Ref<ParticleSystem> Confetti0;
  Ref<ParticleSystem> Confetti1;
  std::shared_ptr<Material> PieceColor0;
  std::shared_ptr<Material> PieceColor1;

  void VisitFields(FieldVisitor& v) override;

  void Init();
  /// Tears the level down and builds `newLevel`, or the current level again when it is empty.
  void ResetLevelToReplay(std::optional<LevelMeta> newLevel);
  void StartLevel(bool startOnRewardedWatched);
  void Died(Vec3 killerItemPos);
  void ResetOnRewardedWatched();
  /// The piece whose open Z interval holds z (the latest in Pieces when several do); index -1 if none.
  LevelPiece* FindPieceOnZ(float z, int& index) const;
  void StartRestartGameplayCoroutine();
  void MoveBitToKilledAnimationRoot(Node* bit);
  void SetTouchEnabled(bool enable);
  void DestroyLevelPieces();
  void EnablePiece(int nextEnableItem);

  const LevelMeta& CurrentMeta() const { return _levelMeta; }
  bool IsBonusLevel() const { return _levelMeta.Level < 0; }

 private:
  void LoadNumberBlueprints();
  void RecreatePieces(const LevelMeta& meta);
  LevelPiece* CreatePiece(const LevelPieceMeta& meta);
  LevelPiece* CreateLevelNoPiece(int level);
  void ResetPositions();
  void RestartPieceEnabler(bool cleanRestart);
  void StopLevelCoroutines(bool keepMoving);
  Routine Mover();
  void OnWon();
  void PopConfetti(ParticleSystem* confetti);
  void MoveItemsBy(float deltaZ);
  void DespawnKilledAnimRoot();
  float NextGenerateZFor(int index) const;

  Ref<GameController> _game;
  PieceColorMap _pieceColorNameToMat;
  int _preGeneratedPieceCount = PreGeneratedPieceCount;
  float _nextGenerateZ = 0;
  int _nextGeneratedIndex = 0;
  RoutineHandle _generatePiecesCoroutine;
  RoutineHandle _moveLevelPiecesCoroutine;
  RoutineHandle _wonDelayedClickCoroutine;
  Ref<Node> _camTrans;
  Ref<Node> _ballTrans;
  Ref<Node> _blackHoleTrans;
  Ref<Node> _finishLine;
  Vec3 _initialCamPos;
  Quat _initialCamRot;
  Vec3 _lastCamPos;
  Quat _lastCamRot;
  Vec3 _initialBlackHolePos;
  float _initialBallZ = 0;
  std::map<std::string, std::shared_ptr<Template>> _pieceTemplateCache;
  LevelMeta _levelMeta;
  std::vector<LevelPieceBlueprint> _numbersBlueprints[10];
  std::shared_ptr<Template> _bonusLevelIntroTemplate;
  int _allObjectsLayerMask = 0;
  RaycastHit _levelEndSpeedUpHits[2];
};

}  // namespace zarn
