// SkinManager's side of the skin screen: filling, filtering and freeing the cells, the tabs, the
// purchases and videos started from a cell, and the redraw after a selection.
#include <cmath>

#include "ads/video_ads_max.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "play/ball/protect_ball.h"
#include "services/analytics.h"
#include "ui/skins/new_skin_notification.h"
#include "ui/skins/skin_data_view.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/skin_offer_rules.h"
#include "ui/skins/skin_screen_view.h"

namespace zarn {
namespace {

constexpr const char* AdNotReadyMessage = "Ad is not ready yet. Try again later.";

// The flag exists only so that the registration runs during static initialisation. The component
// passed in is ignored, since the handler looks up the manager itself.
const bool kMethods = UiMethods::Register("SkinManager", "OnClickSkinsButton",
                                          [](Component&) { SkinManager::OnClickSkinsButton(); });

// Without a game controller or a loaded level this does nothing.
void SetTouch(bool on) {
  if (GameController* game = GameController::Instance(); game && game->LevelRef)
    game->LevelRef->SetTouchEnabled(on);
}

}  // namespace

// The search runs only while the list is empty, so later calls keep the same cells. If the
// container is not there yet, the list stays empty and the next call tries again.
void SkinManager::CollectSkinViews() {
  if (!skinViewList.empty()) return;
  if (RectTransform* container = skinViewContainer.Get())
    for (SkinDataView* cell : container->GetNode().GetComponentsInChildren<SkinDataView>(true))
      skinViewList.emplace_back(cell);
}

// The cells are filled before the screen is activated: its OnEnable filters them by the type of
// their data, and a cell without data would be left out of the tab.
void SkinManager::OnClickSkinsButton() {
  SkinManager* m = instance();
  if (!m) return;
  SetTouch(false);
  m->LoadSkinViews();
  // Forgets a skin still waiting on an earlier ad, so the callback set next cannot unlock it.
  rewardedSkinData() = nullptr;
  ISkinCatalogue::OnSkinRewardedAdWatchedSuccesfuly() = [] {
    if (!rewardedSkinData()) return;
    auto skin = rewardedSkinData();
    // Cleared before the unlock, so a second call of the callback finds nothing and returns. The
    // local copy still holds the skin.
    rewardedSkinData() = nullptr;
    UnlockActivateAndRefreshSkinPage(skin);
    Analytics::OnRewardedShown(RewardType::Skin, skin->skinName, true);
  };
  // Showing the screen picks the tab, which shows its cells.
  if (SkinScreenView* screen = m->skinsScreen.Get()) screen->GetNode().SetActive(true);
}

// Compares addresses, so a copy of the selected skin does not count. Player and ball skins are in
// use only in their own gameplay variant: in the ball variant the selected character is not
// marked. It reads gameplayAB, which both callers refresh first.
bool SkinManager::IsUsing(const SkinData& skin) const {
  switch (skin.Type) {
    case SkinType::Hole:
      return currentHoleSkinData().get() == &skin;
    case SkinType::Player:
      return gameplayAB == ProtectBall::CocukAdamType && currentPlayerSkinData().get() == &skin;
    case SkinType::Ball:
      return gameplayAB == ProtectBall::BallType && currentBallSkinData().get() == &skin;
  }
  return false;
}

// Gives each skin the first cell that is inactive and holds no data. Init must leave the cell
// failing that test, or the next skin would get the same one. Cells filled earlier have to be
// emptied by OnExitSkinView before a second call.
void SkinManager::LoadSkinViews() {
  CollectSkinViews();
  gameplayAB = ProtectBall::GameplayType();
  for (size_t i = 0; i < skinList.size(); ++i) {
    SkinDataView* free = nullptr;
    for (Ref<SkinDataView>& cell : skinViewList)
      if (cell && !cell->GetNode().ActiveSelf() && !cell->data) {
        free = cell.Get();
        break;
      }
    // Running out of cells does not stop the loop: with 10 free cells and 12 skins, the counts 10
    // and 11 are logged and those two skins get no cell.
    if (!free) {
      Log::Error("Skin", "SkinDataView is null. At count " + std::to_string(i) + ".");
      continue;
    }
    const auto& skin = skinList[i];
    free->Init(skin, IsSkinUnlocked(*skin), IsNew(*skin), IsUsing(*skin));
  }
}

// Draws each filled cell again with the skin it already holds, so it needs no free cells and keeps
// the order and the open tab.
void SkinManager::RefreshSkinViews() {
  gameplayAB = ProtectBall::GameplayType();
  for (Ref<SkinDataView>& cell : skinViewList)
    if (cell && cell->data)
      cell->Init(cell->data, IsSkinUnlocked(*cell->data), IsNew(*cell->data), IsUsing(*cell->data));
}

void SkinManager::FilterViewSkinData(SkinType type) {
  CollectSkinViews();
  // The old tab's cells are hidden before the list is cleared, because the list is what tells
  // which ones were shown. They keep their data, so going back to that tab finds them again.
  for (Ref<SkinDataView>& cell : activeSkinViewList)
    if (cell) cell->GetNode().SetActive(false);
  activeSkinViewList.clear();
  for (Ref<SkinDataView>& cell : skinViewList)
    if (cell && cell->data && cell->data->Type == type) activeSkinViewList.push_back(cell);
  for (Ref<SkinDataView>& cell : activeSkinViewList) cell->GetNode().SetActive(true);
  ResizeSkinViewDataContainer();
}

void SkinManager::ChangeViewSkinType(SkinType type) {
  if (instance()) instance()->FilterViewSkinData(type);
}

// Dividing as a float lets a part-filled row count as a whole one: 7 cells give 7 / 3 + 2 = 4.33,
// rounded up to 5 rows. An empty tab still gets 2.
void SkinManager::ResizeSkinViewDataContainer() {
  RectTransform* container = skinViewContainer.Get();
  SkinScreenView* screen = skinsScreen.Get();
  if (!container || !screen) return;
  // Three cells a row, and room for two more rows below the last.
  const float rows = std::ceil(static_cast<float>(activeSkinViewList.size()) / 3 + 2);
  container->SetSizeDelta({container->SizeDelta().x, rows * screen->CellHeight()});
}

void SkinManager::OnExitSkinView() {
  SetTouch(true);
  SkinManager* m = instance();
  if (!m) return;
  if (NewSkinNotification* badge = m->skinNotification.Get()) badge->SetNewSkinCount(0);
  m->_newSkins.clear();
  for (Ref<SkinDataView>& cell : m->skinViewList) {
    if (!cell) continue;
    // LoadSkinViews takes a cell only when it has no data and is inactive, so both steps are
    // needed to free it.
    cell->ClearDataView();
    cell->GetNode().SetActive(false);
  }
  m->activeSkinViewList.clear();
}

void SkinManager::UnlockActivateAndRefreshSkinPage(const std::shared_ptr<SkinData>& skin) {
  SkinManager* m = instance();
  if (!m || !skin) return;
  OnUnlockSkin(*skin);
  m->OnActivateSkin(skin);
  SkinScreenView* screen = m->skinsScreen.Get();
  // With the screen hidden the work ends here; the cells are filled when it is next opened.
  if (!screen || !screen->GetNode().ActiveInHierarchy()) return;
  // The order matters: the cells are emptied so that LoadSkinViews finds free ones, and filled
  // before ShowTab filters them by type.
  OnExitSkinView();
  m->LoadSkinViews();
  screen->ShowTab(skin->Type);
  screen->ShowUnlock(skin);
}

void SkinManager::RefreshGemAmount() {
  SkinManager* m = instance();
  if (SkinScreenView* screen = m ? m->skinsScreen.Get() : nullptr;
      screen && screen->GetNode().ActiveInHierarchy())
    screen->SetGemAmountText(PlayerManager::SavedGemAmount());
}

void SkinManager::ActivateSkin(SkinDataView& view) {
  auto skin = view.data;  // the redraw below may reuse the cell
  if (!skin) return;
  SelectSkin(skin);
  SkinManager* m = instance();
  if (!m) return;
  SkinScreenView* screen = m->skinsScreen.Get();
  if (m->CloseWindowWhenSelect) {
    // Closing disables the screen, and its OnDisable empties the cells, so no redraw is needed.
    if (screen) screen->Close();
    return;
  }
  // The screen stays open: every cell shows the new state at once ("USING" moves to this one).
  m->RefreshSkinViews();
}

void SkinManager::OnLockedSkinTapped(SkinDataView& view) {
  SkinManager* m = instance();
  auto skin = view.data;
  if (!m || !skin || !skin->questData) return;
  switch (skin->questData->type) {
    case QuestType::RewardedVideo: {
      GameController* game = GameController::Instance();
      if (game && game->Ads && game->Ads->ShouldOfferRewardedVideo(RewardType::Skin)) {
        // Set before the request, because the callback installed by OnClickSkinsButton reads it to
        // know which skin was earned.
        rewardedSkinData() = skin;
        RequestRewardedAd();
      } else {
        Log::Info(AdNotReadyMessage);
        if (game) game->ShowInfoText(AdNotReadyMessage);
        Analytics::OnRewardNotReady(RewardType::Skin);
      }
      break;
    }
    case QuestType::SpendGem:
      m->TryBuySkin(skin);
      break;
    case QuestType::ReachLevel:
    case QuestType::MultipleVideoWatch:
      // Earned by playing and watching: the tap says how, so it is not a dead cell.
      if (GameController* game = GameController::Instance())
        game->ShowInfoText(LockedQuestHint(*skin, AmountRewardedVideoWatch()));
      break;
  }
}

}  // namespace zarn
