// Skin records: the looks the player can put on the hole and on the protected object. They are data
// assets (JSON under Resources) whose "Type" picks the kind, so Resources::Load<SkinData> gives the
// right record whatever its kind, and Load<BallSkinData> and friends give the same record or none.
// The protected object reaches the skin catalogue only through ISkinCatalogue, which the catalogue
// registers, so play code does not depend on the screens that own the catalogue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/field_visitor.h"
#include "engine/core/math.h"
#include "util/engine_slot.h"

namespace zarn {

class Template;
class Texture;
class Animation;

enum class SkinType : int { Hole = 0, Player = 1, Ball = 2 };

enum class QuestType : int { MultipleVideoWatch = 0, ReachLevel = 1, RewardedVideo = 2, SpendGem = 3 };

/// How a skin unlocks. `value`: the level to have passed (ReachLevel), the price in gems (SpendGem),
/// the number of videos (MultipleVideoWatch); unused for RewardedVideo.
struct QuestData {
  QuestType type = QuestType::ReachLevel;
  std::string questName;
  int value = 0;
};

class SkinData : public Asset {
 public:
  std::string skinName;
  SkinType Type = SkinType::Ball;
  int order = 0;
  std::optional<QuestData> questData;       ///< none: unlocked from the start
  std::shared_ptr<Texture> SkinPanelImage;  ///< the picture the skin screen's cells and the won card show

  virtual void VisitFields(FieldVisitor& v);
};

class BallSkinData : public SkinData {
 public:
  std::shared_ptr<Texture> texture;  ///< the ball material's main texture; none: untextured
  BallSkinData() { Type = SkinType::Ball; }
  void VisitFields(FieldVisitor& v) override;
};

class PlayerSkinData : public SkinData {
 public:
  std::shared_ptr<Template> characterTemplate;  ///< a template whose root has a CocukAdamGameplayType
  Color32 color;                                ///< the character material's colour
  PlayerSkinData() { Type = SkinType::Player; }
  void VisitFields(FieldVisitor& v) override;
};

class HoleSkinData : public SkinData {
 public:
  std::shared_ptr<Texture> texture;
  float speedMultiplier = 0.5f;
  HoleSkinData() { Type = SkinType::Hole; }
  void VisitFields(FieldVisitor& v) override;
};

/// What the protected object asks of the skin catalogue at start-up.
class ISkinCatalogue {
 public:
  virtual ~ISkinCatalogue() = default;
  virtual std::shared_ptr<BallSkinData> SavedBallSkin() = 0;
  /// The hole skin in use (the default one while none is saved); none without a hole skin.
  virtual std::shared_ptr<HoleSkinData> SavedHoleSkin() = 0;
  /// The character skin in use, its template already coloured; none when there is no such skin.
  virtual std::shared_ptr<PlayerSkinData> SavedPlayerSkin() = 0;
  /// Puts a skin in use; comes back to the protected object through ProtectBall::ChangeSkin.
  virtual void Activate(const std::shared_ptr<SkinData>& skin) = 0;
  /// The hole's turning animation, which hole skins drive; handed over when the game scene loads.
  virtual void SetHoleAnimation(Animation* holeAnimation) = 0;
  /// A rewarded video of any kind paid out.
  virtual void OnRewardedVideoWatched() = 0;

  /// Set by whichever screen of the current engine asked for a skin video; the game runs it when
  /// the reward arrives.
  static std::function<void()>& OnSkinRewardedAdWatchedSuccesfuly() {
    return Engine::Get().State<SkinVideo>().onPaid;
  }

  /// The current engine's catalogue, or nullptr (then the protected object shows its variants
  /// unskinned).
  static ISkinCatalogue* Current() { return EngineSlot<ISkinCatalogue>::Get(); }

 private:
  struct SkinVideo {
    std::function<void()> onPaid;
  };
};

}  // namespace zarn
