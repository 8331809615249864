// ProtectBall: the fixed scene object the player protects. The level runtime moves it forward; it
// holds one variant (ball, running character or log) as a child, built from a template, and forwards
// every request of the level runtime and the fever controller to it. Which variant is built follows
// "GAMEPLAY_TYPE" in the prefs store, which a skin activation rewrites: a ball skin makes it a ball,
// a character skin a character. An unknown stored type falls back to the ball.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace zarn {

class IGameplayType;
class SkinData;
class Template;

class ProtectBall : public Component {
  ZARN_COMPONENT(ProtectBall)
 public:
  static constexpr const char* GameplayTypeKey = "GAMEPLAY_TYPE";
  enum Variant : int { BallType = 0, CocukAdamType = 1, LogType = 2 };

  std::shared_ptr<Template> BallTemplate;
  std::shared_ptr<Template> CocukAdamTemplate;  ///< the character is built from its skin's template
  std::shared_ptr<Template> LogTemplate;

  /// The stored gameplay type (0 when absent).
  static int GameplayType();
  static void SetGameplayType(int type);

  void VisitFields(FieldVisitor& v) override;

  void Init();
  void PlayWaitingAnim();
  void PlayBallAnim();
  void StopBallAnim();
  void ResetBall();
  void ChangeSkin(const SkinData& skinData);
  void PlayWinSound();
  void PlayLoseSound();
  void ResetOnRewardedWatched();
  void Brake();
  void PlayWonAnim();
  /// Blinks between the normal and the fever look in 4 cycles over `totalTime` seconds, ending on
  /// the fever look.
  void StartFeverWillStopWarnings(float totalTime);
  void OnFeverStarted();
  void OnFeverStopped();

  /// The current variant, or nullptr (none built, or already gone).
  IGameplayType* Gameplay() const;
  int InitGameplayType() const { return _gameplayType; }
  bool FeverWarningRunning() const;

 private:
  /// Replaces the current variant by a copy of `t` under this object.
  IGameplayType* Build(const Template* t);
  Routine FeverWillStopWarnings(float totalTime);

  int _gameplayType = 0;
  IGameplayType* _gameplay = nullptr;  // not an Object: read only while _gameplayObject lives
  Ref<Node> _gameplayObject;
  Vec3 _initialPos;
  RoutineHandle _feverWillStopWarnings;
};

}  // namespace zarn
