// The skin catalogue: every skin record of "SkinData" by order, which skins are unlocked ("SKIN_UNLOCKED_"
// + name) and in use (their names persist), the unlock rules (levels reached, videos, gems), the
// won screen's offer, and the activation that puts a skin on the game objects. It answers the
// protected object's start-up questions and takes the game's hand-overs through ISkinCatalogue.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "play/ball/skin_data.h"

namespace zarn {

class Animation;
class NewSkinNotification;
class RewardSkinView;

class SkinManager : public Component, public ISkinCatalogue {
  ZARN_COMPONENT(SkinManager)
 public:
  static constexpr const char* CurrentPlayerSkinKey = "CURRENT_PLAYER_SKIN";
  static constexpr const char* CurrentHoleSkinKey = "CURRENT_HOLE_SKIN";
  static constexpr const char* CurrentBallSkinKey = "CURRENT_BALL_SKIN";
  static constexpr const char* DefaultSkinName = "default";
  static constexpr const char* SkinFolder = "SkinData";
  static constexpr const char* UnlockedKeyPrefix = "SKIN_UNLOCKED_";
  static constexpr const char* RewardedVideoCountKey = "AMOUNT_REWARDED_VIDEO_WATCH";
  static constexpr const char* HoleTurnState = "Black_Hole_Turn";  ///< the hole animation a hole skin paces

  static SkinManager* instance;  // raw: OnDestroy clears it
  static std::shared_ptr<PlayerSkinData> currentPlayerSkinData;
  static std::shared_ptr<BallSkinData> currentBallSkinData;
  static std::shared_ptr<HoleSkinData> currentHoleSkinData;
  static std::shared_ptr<SkinData> rewardedSkinData;  ///< the skin the skin screen asked a video for

  // Scene data.
  bool allSkinsUnlocked = false;                     ///< every skin counts as unlocked
  std::shared_ptr<HoleSkinData> defaultHoleTexture;  ///< used while no hole skin is saved
  std::shared_ptr<BallSkinData> defaultBallSkin;     ///< used while no ball skin is saved
  Ref<NewSkinNotification> skinNotification;

  std::vector<std::shared_ptr<SkinData>> skinList;  ///< every skin of the folder "SkinData", by order
  std::shared_ptr<SkinData> lastSkinOffer;          ///< the last won-screen video offer of this run

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void SetHoleAnimation(Animation* holeAnimation) override;

  /// Stored name, or "default". Writing stores only a changed name.
  static std::string CurrentlySavedPlayerSkin();
  static void SetCurrentlySavedPlayerSkin(const std::string& name);
  static std::string CurrentlySavedBallSkin();
  static void SetCurrentlySavedBallSkin(const std::string& name);
  static std::string CurrentlySavedHoleSkin();
  static void SetCurrentlySavedHoleSkin(const std::string& name);
  static int AmountRewardedVideoWatch();

  bool IsSkinUnlocked(const SkinData& skin) const;
  /// Stores the unlock and raises the badge; nothing for a skin already unlocked.
  void UnlockSkin(const SkinData& skin);
  static void OnUnlockSkin(const SkinData& skin);
  /// Buys a gem-priced skin: takes the gems, unlocks and activates it. False (and nothing spent)
  /// when the balance is short or the skin is not for gems.
  bool TryBuySkin(const std::shared_ptr<SkinData>& skin);

  /// First catalogue entry of that name (ordinal comparison), or none.
  std::shared_ptr<SkinData> GetSkinByName(const std::string& name) const;
  /// Puts a skin in use: the protected object rebuilds itself with it, and its name is stored.
  void OnActivateSkin(const std::shared_ptr<SkinData>& skin);

  static std::shared_ptr<HoleSkinData> GetSavedHoleSkin();
  static std::shared_ptr<BallSkinData> GetSavedBallSkin();
  /// The saved character skin, its template coloured with the skin's colour; the "default" character
  /// skin when the catalogue holds no character skin of the saved name.
  static std::shared_ptr<PlayerSkinData> GetSavedPlayerSkin();
  /// Start-up activation (protected object, colour schemes): no analytics event.
  static void ActivateSkin(const std::shared_ptr<SkinData>& data);
  /// The player chose it (a cell, the won card's "USE NOW"): the selection event, then activation.
  static void ActivateSkin(const RewardSkinView& view);
  static void SelectSkin(const std::shared_ptr<SkinData>& data);

  /// Locked skins eligible for the won screen's offer after the current level.
  static std::vector<std::shared_ptr<SkinData>> CheckSkinLocks();
  /// Fills the won screen's card: a video offer (a skin other than the last offer where it can) or a
  /// reached level's gift, unlocked at once. `isSkinUnlocked`: whether there is an offer.
  static void OnLevelWon(RewardSkinView& view, bool& isSkinUnlocked);
  static void RequestRewardedAd();
  /// A rewarded video paid out (any kind): counts it and unlocks the multiple-video skins reached.
  void OnRewardedVideoWatched() override;

  // ISkinCatalogue
  std::shared_ptr<BallSkinData> SavedBallSkin() override { return GetSavedBallSkin(); }
  std::shared_ptr<HoleSkinData> SavedHoleSkin() override { return GetSavedHoleSkin(); }
  std::shared_ptr<PlayerSkinData> SavedPlayerSkin() override { return GetSavedPlayerSkin(); }
  void Activate(const std::shared_ptr<SkinData>& skin) override { OnActivateSkin(skin); }

 private:
  void UnlockReached(QuestType type, int reached);

  Ref<Animation> _holeAnimation;
};

}  // namespace zarn
