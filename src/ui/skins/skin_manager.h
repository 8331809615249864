// The skin catalogue: every skin record of "SkinData" by order, which skins are unlocked ("SKIN_UNLOCKED_"
// + name) and in use (their names persist), the unlock rules (levels reached, videos, gems), the
// won screen's offer, and the activation that puts a skin on the game objects. It answers the
// protected object's start-up questions and takes the game's hand-overs through ISkinCatalogue.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "play/ball/skin_data.h"
#include "util/engine_slot.h"

namespace zarn {

class Animation;
class NewSkinNotification;
class RectTransform;
class RewardSkinView;
class SkinDataView;
class SkinScreenView;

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

  /// The current engine's skin manager, or null.
  static SkinManager* instance() { return EngineSlot<SkinManager>::Get(); }
  // The skins in use in the current engine; they go with its skin manager.
  static std::shared_ptr<PlayerSkinData>& currentPlayerSkinData() { return InUse().player; }
  static std::shared_ptr<BallSkinData>& currentBallSkinData() { return InUse().ball; }
  static std::shared_ptr<HoleSkinData>& currentHoleSkinData() { return InUse().hole; }
  /// The skin the skin screen asked a video for.
  static std::shared_ptr<SkinData>& rewardedSkinData() { return InUse().rewarded; }

  // Scene data.
  bool allSkinsUnlocked = false;                     ///< every skin counts as unlocked
  std::shared_ptr<HoleSkinData> defaultHoleTexture;  ///< used while no hole skin is saved
  std::shared_ptr<BallSkinData> defaultBallSkin;     ///< used while no ball skin is saved
  Ref<NewSkinNotification> skinNotification;
  // The skin screen (scene data): its cells are the SkinDataViews under the container.
  Ref<RectTransform> skinViewContainer;
  Ref<SkinScreenView> skinsScreen;
  bool CloseWindowWhenSelect = false;           ///< selecting a skin closes the screen; else the cells redraw
  std::vector<Ref<SkinDataView>> skinViewList;  ///< every cell, collected when first needed
  std::vector<Ref<SkinDataView>> activeSkinViewList;  ///< the cells of the tab shown
  int gameplayAB = 0;  ///< the protected object's variant when the cells filled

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
  /// The gift the won screen shows progress towards: the nearest level index after `level` whose
  /// win offers a skin (within `horizon` levels), and the last one at or before it (-1: none).
  static void GiftLevelsAround(int level, int horizon, int& previous, int& next);
  /// Fills the won screen's card: a video offer (a skin other than the last offer where it can) or a
  /// reached level's gift, unlocked at once. `isSkinUnlocked`: whether there is an offer.
  static void OnLevelWon(RewardSkinView& view, bool& isSkinUnlocked);
  static void RequestRewardedAd();

  // The skin screen.
  /// The skins button: touch on the hole off, the cells filled, the screen shown, and the skin
  /// screen's video reward put in place.
  static void OnClickSkinsButton();
  void LoadSkinViews();
  /// Shows the cells of one kind of skin and sizes the container to them.
  void FilterViewSkinData(SkinType type);
  static void ChangeViewSkinType(SkinType type);
  void ResizeSkinViewDataContainer();
  /// Touch on the hole back on, the badge and the "new" marks cleared, every cell freed and hidden.
  static void OnExitSkinView();
  /// A skin bought or earned on the screen: unlocked, put in use, the grid redrawn on its tab, and
  /// the unlock view shown.
  static void UnlockActivateAndRefreshSkinPage(const std::shared_ptr<SkinData>& skin);
  static void RefreshGemAmount();
  /// A tapped unlocked cell: the selection; the screen closes or its cells redraw.
  static void ActivateSkin(SkinDataView& view);
  /// A tapped locked cell: a video for a video skin, a purchase for a gem skin.
  static void OnLockedSkinTapped(SkinDataView& view);
  /// Redraws the filled cells' states (in use, unlocked, new) without changing the tab.
  void RefreshSkinViews();
  bool IsUsing(const SkinData& skin) const;
  bool IsNew(const SkinData& skin) const { return _newSkins.count(skin.skinName) > 0; }
  /// A rewarded video paid out (any kind): counts it and unlocks the multiple-video skins reached.
  void OnRewardedVideoWatched() override;

  // ISkinCatalogue
  std::shared_ptr<BallSkinData> SavedBallSkin() override { return GetSavedBallSkin(); }
  std::shared_ptr<HoleSkinData> SavedHoleSkin() override { return GetSavedHoleSkin(); }
  std::shared_ptr<PlayerSkinData> SavedPlayerSkin() override { return GetSavedPlayerSkin(); }
  void Activate(const std::shared_ptr<SkinData>& skin) override { OnActivateSkin(skin); }

 private:
  struct SkinsInUse {
    std::shared_ptr<PlayerSkinData> player;
    std::shared_ptr<BallSkinData> ball;
    std::shared_ptr<HoleSkinData> hole;
    std::shared_ptr<SkinData> rewarded;
  };
  static SkinsInUse& InUse() { return Engine::Get().State<SkinsInUse>(); }
  void UnlockReached(QuestType type, int reached);
  void CollectSkinViews();

  Ref<Animation> _holeAnimation;
  std::set<std::string> _newSkins;  // unlocked since the skin screen was last closed
};

}  // namespace zarn
