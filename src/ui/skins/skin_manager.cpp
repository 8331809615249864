/*
 * Keeps the skin catalogue, decides what is unlocked, sells and offers skins, and puts the chosen
 * one on the game objects. Awake has to run first: it claims the engine slot that the static
 * functions go through, loads and sorts the catalogue, restores the skins in use and catches up on
 * unlocks. Unlocks, chosen names and the video count live in Prefs, while the skins in use are
 * state shared per engine and rebuilt from the names. A choice on the reward card passes through
 * SelectSkin to OnActivateSkin, which updates that state, the game objects and the stored name.
 */
#include "ui/skins/skin_manager.h"

#include <algorithm>

#include "engine/assets/resources.h"
#include "engine/core/component_registry.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/animation.h"
#include "engine/ui/rect_transform.h"
#include "game/colors/color_controller.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "play/ball/cocuk_adam_gameplay_type.h"
#include "play/ball/protect_ball.h"
#include "services/analytics.h"
#include "ui/skins/new_skin_notification.h"
#include "ui/skins/reward_skin_view.h"
#include "ui/skins/skin_offer_rules.h"
#include "ui/skins/skin_screen_view.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SkinManager);

// Only keeps the animation; the speed is set when a hole skin is next activated, so this has to
// come before that activation for the skin's pace to show.
void SkinManager::SetHoleAnimation(Animation* holeAnimation) { _holeAnimation = holeAnimation; }

namespace {

std::string SavedName(const char* key) { return Prefs::GetString(key, SkinManager::DefaultSkinName); }

void StoreName(const char* key, const std::string& name) {
  if (SavedName(key) != name) Prefs::SetString(key, name);
}

int CurrentLevel() {
  return GameController::Instance() ? GameController::Instance()->CurrentLevel()
                                    : Prefs::GetInt(GameController::LevelPrefKey, 0);
}

// A saved name's skin of the wanted kind; "default" leaves it to the caller.
template <class T>
std::shared_ptr<T> SavedOfKind(const SkinManager& m, const char* key) {
  const std::string name = SavedName(key);
  return name == SkinManager::DefaultSkinName ? nullptr : std::dynamic_pointer_cast<T>(m.GetSkinByName(name));
}

}  // namespace

void SkinManager::VisitFields(FieldVisitor& v) {
  Visit(v, "allSkinsUnlocked", allSkinsUnlocked);
  Visit(v, "defaultHoleTexture", defaultHoleTexture);
  Visit(v, "defaultBallSkin", defaultBallSkin);
  Visit(v, "skinNotification", skinNotification);
  Visit(v, "skinViewContainer", skinViewContainer);
  Visit(v, "skinsScreen", skinsScreen);
  Visit(v, "CloseWindowWhenSelect", CloseWindowWhenSelect);
}

void SkinManager::Awake() {
  EngineSlot<SkinManager>::Claim(this);
  EngineSlot<ISkinCatalogue>::Claim(this);
  skinList = Resources::LoadAll<SkinData>(SkinFolder);
  // Skins with equal order keep the order they were loaded in. The default ball below and
  // GetSkinByName both take the first match, so this order decides which one they find.
  std::stable_sort(skinList.begin(), skinList.end(), [](auto& a, auto& b) { return a->order < b->order; });
  if (!defaultBallSkin) {
    // Without a scene value the first ball skin of the catalogue is the default.
    for (const auto& s : skinList)
      if (auto ball = std::dynamic_pointer_cast<BallSkinData>(s); ball && !defaultBallSkin)
        defaultBallSkin = ball;
  }
  // A manager that does not hold the slot stops here, with its own list loaded but the shared
  // skins in use and the unlocks untouched.
  if (instance() != this) return;
  if (auto s = SavedOfKind<PlayerSkinData>(*this, CurrentPlayerSkinKey)) currentPlayerSkinData() = s;
  if (auto s = SavedOfKind<HoleSkinData>(*this, CurrentHoleSkinKey)) currentHoleSkinData() = s;
  if (auto s = SavedOfKind<BallSkinData>(*this, CurrentBallSkinKey)) currentBallSkinData() = s;
  // Catches up with stored progress, so a skin whose level or video count was already reached is
  // unlocked at load. The list has to be loaded by now.
  UnlockReached(QuestType::ReachLevel, CurrentLevel());
  UnlockReached(QuestType::MultipleVideoWatch, AmountRewardedVideoWatch());
}

void SkinManager::UnlockReached(QuestType type, int reached) {
  // A quest value of 5 stays locked at 4 and opens at 5 or above. UnlockSkin ignores skins opened
  // before, so repeated calls do not raise the badge again.
  for (const auto& s : skinList)
    if (s->questData && s->questData->type == type && reached >= s->questData->value) UnlockSkin(*s);
}

void SkinManager::OnDestroy() {
  EngineSlot<SkinManager>::Release(this);
  EngineSlot<ISkinCatalogue>::Release(this);
  // Checked after the release: if another manager holds the slot, the shared skins are in its use
  // and stay.
  if (instance() == nullptr) {
    // The skins in use belong to this run of the scene; the next one rebuilds them from the names.
    currentPlayerSkinData() = nullptr;
    currentBallSkinData() = nullptr;
    currentHoleSkinData() = nullptr;
    rewardedSkinData() = nullptr;
  }
}

std::string SkinManager::CurrentlySavedPlayerSkin() { return SavedName(CurrentPlayerSkinKey); }
void SkinManager::SetCurrentlySavedPlayerSkin(const std::string& name) {
  StoreName(CurrentPlayerSkinKey, name);
}
std::string SkinManager::CurrentlySavedBallSkin() { return SavedName(CurrentBallSkinKey); }
void SkinManager::SetCurrentlySavedBallSkin(const std::string& name) { StoreName(CurrentBallSkinKey, name); }
std::string SkinManager::CurrentlySavedHoleSkin() { return SavedName(CurrentHoleSkinKey); }
void SkinManager::SetCurrentlySavedHoleSkin(const std::string& name) { StoreName(CurrentHoleSkinKey, name); }
int SkinManager::AmountRewardedVideoWatch() { return Prefs::GetInt(RewardedVideoCountKey, 0); }

bool SkinManager::IsSkinUnlocked(const SkinData& skin) const {
  // A skin without a quest is free from the start. allSkinsUnlocked overrides the stored flags
  // without writing them, so they count again once it is off.
  return allSkinsUnlocked || !skin.questData || Prefs::GetInt(UnlockedKeyPrefix + skin.skinName, 0) == 1;
}

void SkinManager::UnlockSkin(const SkinData& skin) {
  if (IsSkinUnlocked(skin)) return;
  if (NewSkinNotification* badge = skinNotification.Get()) badge->SetNewSkinCount(badge->NewSkinCount() + 1);
  _newSkins.insert(skin.skinName);
  Prefs::SetInt(UnlockedKeyPrefix + skin.skinName, 1);
}

void SkinManager::OnUnlockSkin(const SkinData& skin) {
  if (instance()) instance()->UnlockSkin(skin);
}

bool SkinManager::TryBuySkin(const std::shared_ptr<SkinData>& skin) {
  if (!skin || !skin->questData || skin->questData->type != QuestType::SpendGem || IsSkinUnlocked(*skin))
    return false;
  const int price = skin->questData->value;
  // The callbacks below refer to this local, so SpendGem must run one of them before it returns;
  // the result is true only if spent ran.
  bool bought = false;
  auto spent = [&] {
    bought = true;
    Log::Info("Skin", std::to_string(price) + "x gem spent successfuly!");
    UnlockActivateAndRefreshSkinPage(skin);
    RefreshGemAmount();
    Analytics::OnSkinPurchase(skin->skinName);
  };
  auto refused = [] {
    RefreshGemAmount();
    if (GameController* game = GameController::Instance()) game->ShowInfoText("You don't have enough gem!");
  };
  PlayerManager* wallet =
      GameController::Instance() ? GameController::Instance()->PlayerManagerRef.Get() : nullptr;
  if (wallet) {
    wallet->SpendGem(price, spent, refused);
  } else if (PlayerManager::SavedGemAmount() >= price) {
    // With no wallet the saved balance is used directly: 300 gems at a price of 300 leave 0, while
    // 299 are refused. The balance drops before spent runs, so its gem refresh comes after the
    // change.
    PlayerManager::SetSavedGemAmount(PlayerManager::SavedGemAmount() - price);
    spent();
  } else {
    refused();
  }
  return bought;
}

std::shared_ptr<SkinData> SkinManager::GetSkinByName(const std::string& name) const {
  for (const auto& s : skinList)
    if (s->skinName == name) return s;
  return nullptr;
}

std::shared_ptr<HoleSkinData> SkinManager::GetSavedHoleSkin() {
  if (!instance()) return nullptr;
  const std::string name = CurrentlySavedHoleSkin();
  auto skin = name == DefaultSkinName ? nullptr : instance()->GetSkinByName(name);
  // An unknown name falls back to the default hole like "default" itself, but a name that belongs
  // to another kind of skin gives null from the cast below.
  if (!skin) return instance()->defaultHoleTexture;
  return std::dynamic_pointer_cast<HoleSkinData>(skin);
}

std::shared_ptr<BallSkinData> SkinManager::GetSavedBallSkin() {
  if (!instance()) return nullptr;
  const std::string name = CurrentlySavedBallSkin();
  auto skin = name == DefaultSkinName ? nullptr : instance()->GetSkinByName(name);
  if (!skin) return instance()->defaultBallSkin;
  return std::dynamic_pointer_cast<BallSkinData>(skin);
}

std::shared_ptr<PlayerSkinData> SkinManager::GetSavedPlayerSkin() {
  if (!instance()) return nullptr;
  auto skin =
      std::dynamic_pointer_cast<PlayerSkinData>(instance()->GetSkinByName(CurrentlySavedPlayerSkin()));
  // A name no character skin answers to (a skin since removed, a stray value) keeps the player a
  // character rather than leaving the protected object without one.
  if (!skin) skin = std::dynamic_pointer_cast<PlayerSkinData>(instance()->GetSkinByName(DefaultSkinName));
  if (skin && skin->characterTemplate)
    CocukAdamGameplayType::ChangeMaterialColor(*skin->characterTemplate, skin->color);
  return skin;
}

void SkinManager::ActivateSkin(const std::shared_ptr<SkinData>& data) {
  if (instance() && data) instance()->OnActivateSkin(data);
}

void SkinManager::SelectSkin(const std::shared_ptr<SkinData>& data) {
  if (!data) return;
  Analytics::OnSkinSelected(data->skinName);
  ActivateSkin(data);
}

void SkinManager::ActivateSkin(const RewardSkinView& view) { SelectSkin(view.GetSkinData()); }

std::vector<std::shared_ptr<SkinData>> SkinManager::CheckSkinLocks() {
  if (!instance()) return {};
  const SkinManager& m = *instance();
  return EligibleSkinOffers(CurrentLevel(), m.skinList,
                            [&m](const SkinData& s) { return m.IsSkinUnlocked(s); });
}

void SkinManager::GiftLevelsAround(int level, int horizon, int& previous, int& next) {
  previous = next = -1;
  if (!instance() || level < 0) return;
  const SkinManager& m = *instance();
  auto unlocked = [&m](const SkinData& s) { return m.IsSkinUnlocked(s); };
  // With level 7 and horizon 3 this looks at 8, 9 and 10, and the loop below at 7, 6 and 5, each
  // stopping at its first hit. Near the start the lower loop ends at level 0.
  for (int l = level + 1; l <= level + horizon && next < 0; ++l)
    if (!EligibleSkinOffers(l, m.skinList, unlocked).empty()) next = l;
  for (int l = level; l >= 0 && l > level - horizon && previous < 0; --l)
    if (!EligibleSkinOffers(l, m.skinList, unlocked).empty()) previous = l;
}

void SkinManager::OnLevelWon(RewardSkinView& view, bool& isSkinUnlocked) {
  const auto offers = CheckSkinLocks();
  isSkinUnlocked = !offers.empty();
  view.GetNode().SetActive(isSkinUnlocked);
  if (offers.empty()) return;
  const QuestType kind = offers.front()->questData->type;
  if (kind == QuestType::RewardedVideo) {
    std::shared_ptr<SkinData> pick;
    // Draws at least once and up to four times to avoid the previous offer. With a single eligible
    // skin a repeat cannot be avoided, so the loop needs its limit to end.
    for (int draw = 0; draw < 4 && (!pick || pick == instance()->lastSkinOffer); ++draw)
      pick = offers[Random::Range(0, static_cast<int>(offers.size()))];
    instance()->lastSkinOffer = pick;
    view.Init(pick);
  } else {
    view.Init(offers.front());
    OnUnlockSkin(*offers.front());
  }
}

void SkinManager::RequestRewardedAd() {
  if (GameController* game = GameController::Instance()) game->RequestRewardedAd(RewardType::Skin);
}

void SkinManager::OnRewardedVideoWatched() {
  // The new count is stored before it is read back, so the video just watched counts: going from 4
  // to 5 opens a skin that asks for 5.
  Prefs::SetInt(RewardedVideoCountKey, AmountRewardedVideoWatch() + 1);
  UnlockReached(QuestType::MultipleVideoWatch, AmountRewardedVideoWatch());
}

// Does not ask whether the skin is unlocked; that is left to the callers. Without a game or level
// the protected object is skipped, but the skin in use and its stored name still change.
void SkinManager::OnActivateSkin(const std::shared_ptr<SkinData>& skin) {
  if (!skin) return;
  Log::Info("Skin", "Skin selected: " + skin->skinName);
  ProtectBall* ball = nullptr;
  if (GameController* game = GameController::Instance(); game && game->LevelRef)
    ball = game->LevelRef->ProtectBallRef.Get();
  switch (skin->Type) {
    case SkinType::Ball:
      currentBallSkinData() = std::dynamic_pointer_cast<BallSkinData>(skin);
      if (ball) ball->ChangeSkin(*skin);
      SetCurrentlySavedBallSkin(skin->skinName);
      break;
    case SkinType::Player:
      currentPlayerSkinData() = std::dynamic_pointer_cast<PlayerSkinData>(skin);
      if (ball) ball->ChangeSkin(*skin);
      SetCurrentlySavedPlayerSkin(skin->skinName);
      break;
    case SkinType::Hole:
      currentHoleSkinData() = std::dynamic_pointer_cast<HoleSkinData>(skin);
      // A record marked Hole that is not a HoleSkinData casts to null: the colour controller then
      // gets a null texture and the animation keeps its speed.
      if (GameController* game = GameController::Instance(); game && game->ColorControllerRef)
        game->ColorControllerRef->SetHoleTexture(currentHoleSkinData() ? currentHoleSkinData()->texture
                                                                       : nullptr);
      if (currentHoleSkinData() && _holeAnimation)
        _holeAnimation->SetSpeed(HoleTurnState, currentHoleSkinData()->speedMultiplier);
      SetCurrentlySavedHoleSkin(skin->skinName);
      break;
  }
}

}  // namespace zarn
