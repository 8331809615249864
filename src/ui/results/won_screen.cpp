/*
 * Builds the result of a won level in one pass: Init fills the texts, lets SkinManager fill the
 * offer card, settles state from that, wires the continue button and has Render turn state into
 * visible parts, labels and button actions. The order matters, since the continue listener, the
 * look and the gift bar all read state. The click handlers then restart play or ask for a rewarded
 * video. Render can run again on the same screen, when a watched skin video turns the offer into
 * an unlocked skin.
 */
#include "ui/results/won_screen.h"

#include "ads/video_ads_max.h"
#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "play/feedback/audio_manager.h"
#include "services/analytics.h"
#include "ui/skins/reward_skin_view.h"
#include "ui/skins/skin_manager.h"
#include "util/collections.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(WonScreen);

const char* WinScreenStateName(WinScreenState s) {
  switch (s) {
    case WinScreenState::Normal:
      return "Normal";
    case WinScreenState::SkinUnlocked:
      return "SkinUnlocked";
    case WinScreenState::RewardedSkin:
      return "RewardedSkin";
    case WinScreenState::Bonus:
      return "Bonus";
  }
  // Reached only by a number outside the enum's names, so that Render's error log still has
  // something to print.
  return "?";
}

WonScreen::WonScreen()
    : CelebrationTextArr{"Perfect play!", "Divine!",    "Great!",     "Well done!",  "Wow!",
                         "Nice one!",     "Yes!",       "Nailed it!", "Ace!",        "On fire!",
                         "Let's go!",     "Delicious!", "Smooth!",    "Tasty!",      "Excellent!",
                         "Sweet!",        "Yay!",       "Nice!",      "Well played!"} {}

void WonScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "CelebrationTextArr", CelebrationTextArr);
  Visit(v, "TapToContinueButton", TapToContinueButton);
  Visit(v, "CelebrationText", CelebrationText);
  Visit(v, "LevelText", LevelText);
  Visit(v, "skinButton", skinButton);
  Visit(v, "buttonText", buttonText);
  Visit(v, "tapToContinueText", tapToContinueText);
  Visit(v, "RewardViewGroup", RewardViewGroup);
  Visit(v, "RewardSkinView", RewardSkinViewRef);
  Visit(v, "blackBackground", blackBackground);
  Visit(v, "BonusLevelEndGroup", BonusLevelEndGroup);
  Visit(v, "multiplyWithRewardedButton", multiplyWithRewardedButton);
  Visit(v, "buttonExtraGemAmount", buttonExtraGemAmount);
  Visit(v, "collectedGemText", collectedGemText);
  Visit(v, "GiftGroup", GiftGroup);
  Visit(v, "GiftFill", GiftFill);
  Visit(v, "GiftText", GiftText);
}

namespace {
bool OfferRewarded() {
  GameController* game = GameController::Instance();
  // True only with a live controller, which OnClickMultiplyGem relies on when it uses game
  // unchecked.
  return game && game->Ads && game->Ads->ShouldOfferRewardedVideo(RewardType::GemMultiplier);
}
int Collected() {
  GameController* game = GameController::Instance();
  PlayerManager* pm = game ? game->PlayerManagerRef.Get() : nullptr;
  // No controller or no player manager counts as nothing collected, so the bonus view shows 0.
  return pm ? pm->CollectedGem() : 0;
}
}  // namespace

void WonScreen::Init(int level) {
  SetLevelText(level);
  if (Text* t = CelebrationText.Get()) t->SetText(CollectionExtensions::PickRandom(CelebrationTextArr));
  // The skin catalogue decides the offer and fills the card; without one the card stays hidden.
  bool isSkinUnlocked = false;
  if (Node* group = RewardViewGroup.Get()) group->SetActive(false);
  // With no card isSkinUnlocked stays false, and the win is treated as plain or bonus.
  if (RewardSkinView* card = RewardSkinViewRef.Get()) SkinManager::OnLevelWon(*card, isSkinUnlocked);
  DecideWinScreenState(isSkinUnlocked);
  if (Button* tap = TapToContinueButton.Get()) {
    // If Init runs again on this screen, a leftover listener would make one tap continue twice.
    tap->OnClick.RemoveAllListeners();
    if (state == WinScreenState::Bonus)
      tap->OnClick.AddListener([this] { OnBonusContinueClicked(); });
    else
      tap->OnClick.AddListener([this] { OnContinueClicked(); });
  }
  Render(state);
  PopIn();
  ShowGiftProgress(level);
  GameController* game = GameController::Instance();
  // Only a plain win goes on by itself; the other results hold a choice and wait for the player.
  if (state == WinScreenState::Normal && game && game->LevelRef)
    game->LevelRef->StartRestartGameplayCoroutine();
  // A skin video asked for here pays out into this card (the skin screen takes the reward over
  // when it opens).
  ISkinCatalogue::OnSkinRewardedAdWatchedSuccesfuly() = [self = Ref<WonScreen>(this)] {
    WonScreen* won = self.Get();
    RewardSkinView* card = won ? won->RewardSkinViewRef.Get() : nullptr;
    if (!card || !card->data) return;
    SkinManager::OnUnlockSkin(*card->data);
    Analytics::OnRewardedShown(RewardType::Skin, card->data->skinName, false);
    won->state = WinScreenState::SkinUnlocked;
    // Swaps "WATCH" for "USE NOW" and gives the skin button the select action, so the player can
    // put the skin on at once.
    won->Render(won->state);
  };
}

void WonScreen::SetLevelText(int level) {
  // Levels count from 0, so 4 reads "Level 5 passed!"; a negative number marks a bonus level.
  if (Text* t = LevelText.Get())
    t->SetText(level >= 0 ? "Level " + std::to_string(level + 1) + " passed!"
                          : std::string("Bonus level passed!"));
}

void WonScreen::DecideWinScreenState(bool isSkinUnlocked) {
  GameController* game = GameController::Instance();
  // Bonus wins over a skin offer. The level comes from the controller here, while Init's texts use
  // the number passed in, so the two have to agree.
  if (game && game->CurrentLevel() < 0)
    state = WinScreenState::Bonus;
  else if (!isSkinUnlocked)
    state = WinScreenState::Normal;
  else {
    // The offered skin's quest decides: a reached level's gift is already unlocked, a video skin
    // is had for a video.
    const RewardSkinView* card = RewardSkinViewRef.Get();
    // Missing card or quest data counts as not a video, so the skin is offered as already
    // unlocked.
    const bool video = card && card->data && card->data->questData &&
                       card->data->questData->type == QuestType::RewardedVideo;
    state = video ? WinScreenState::RewardedSkin : WinScreenState::SkinUnlocked;
  }
}

void WonScreen::Render(WinScreenState s) {
  // Cleared before the state is looked at, so an earlier Render's action cannot fire along with
  // the new one.
  if (Button* b = skinButton.Get()) b->OnClick.RemoveAllListeners();
  struct Look {
    bool celebration, reward, bonus;
    const char* button;
    const char* tap;
    float tapAlpha;
    // On a scale of 0 to 255: 90 becomes about 0.35 and 245 about 0.96 when the colour is set
    // below.
    float bgAlpha;
  };
  Look look;
  switch (s) {
    case WinScreenState::Normal:
      look = {true, false, false, nullptr, "Tap to Continue", 1, 90};
      break;
    case WinScreenState::SkinUnlocked:
      look = {false, true, false, "USE NOW", "No Thanks", 0.5f, 245};
      break;
    case WinScreenState::RewardedSkin:
      look = {false, true, false, "<sprite=1 color=FFFFFF> WATCH", "No Thanks", 0.2f, 245};
      break;
    case WinScreenState::Bonus:
      // Readable, yet plainly second to the green x3 button (at 0.2 it could not be read at all).
      look = {true, false, true, nullptr, "Claim", ClaimAlpha, 245};
      break;
    default:
      Log::Error("WonScreen",
                 std::string("[WonScreen] WinScreenState error. State:") + WinScreenStateName(s));
      return;
  }
  // Plays on each Render that shows a reward, so a skin unlocked by video sounds a second time.
  if (look.reward) AudioManager::PlayEffect(SFX::RewardPopup);
  if (Button* b = skinButton.Get(); b && look.reward) {
    if (s == WinScreenState::SkinUnlocked)
      b->OnClick.AddListener([this] { OnClickSkinRewardSelect(); });
    else
      b->OnClick.AddListener([this] { OnClickSkinRewardWatch(); });
  }
  if (Text* t = CelebrationText.Get()) t->GetNode().SetActive(look.celebration);
  if (Node* n = RewardViewGroup.Get()) n->SetActive(look.reward);
  if (Node* n = BonusLevelEndGroup.Get()) n->SetActive(look.bonus);
  if (Text* t = buttonText.Get(); t && look.button) t->SetText(look.button);
  if (Text* t = tapToContinueText.Get()) {
    t->SetText(look.tap);
    t->SetAlpha(look.tapAlpha);
  }
  if (Image* bg = blackBackground.Get()) bg->SetColor({0, 0, 0, look.bgAlpha / 255.0f});
  if (s != WinScreenState::Bonus) return;
  if (Button* b = multiplyWithRewardedButton.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] { OnClickMultiplyGem(); });
  }
  const int collected = Collected();
  if (Text* t = collectedGemText.Get()) {
    t->SetText("<sprite=0>" + std::to_string(collected) + "\nCollected!");
    // The gems count up to what the level gave, so the player sees them arrive.
    if (look.bonus && collected > 0) {
      // The count-up is tied to the text through SetTarget, which lets this Kill find one still
      // running.
      Tweens::Kill(t);
      Ref<Text> ref(t);
      Tweens::Value(0, static_cast<float>(collected), 0.9f,
                    [ref, shown = -1](float v) mutable {
                      // Rounds to the nearest whole gem, 4.4 to 4 and 4.6 to 5, and skips frames
                      // where the number has not changed. Starting shown at -1 lets the first 0
                      // through.
                      const int n = static_cast<int>(v + 0.5f);
                      if (Text* text = ref.Get(); text && n != shown) {
                        shown = n;
                        text->SetText("<sprite=0>" + std::to_string(n) + "\nCollected!");
                      }
                    })
          .SetDelay(0.25f)
          .SetEase(Ease::OutCubic)
          .SetTarget(t);
    }
  }
  // With 12 gems collected this reads "+36".
  if (Text* t = buttonExtraGemAmount.Get()) t->SetText("+" + std::to_string(3 * collected));
}

void WonScreen::ShowGiftProgress(int level) {
  Node* group = GiftGroup.Get();
  if (!group) return;
  int previous = -1, next = -1;
  // Other states skip the lookup, so next stays -1 and the group is hidden.
  if (state == WinScreenState::Normal) SkinManager::GiftLevelsAround(level, 30, previous, next);
  group->SetActive(next >= 0);
  if (next < 0) return;
  // Wins since the last gift out of the wins the next one takes; the bar grows by this one.
  const float span = static_cast<float>(next - previous);
  const float before = static_cast<float>(level - previous) / span;
  const float after = static_cast<float>(level + 1 - previous) / span;
  if (Image* fill = GiftFill.Get()) {
    Tweens::Kill(fill);
    fill->SetFillAmount(before);
    UiTweens::FillAmount(fill, after, 0.7f).SetDelay(0.35f).SetEase(Ease::OutCubic);
  }
  const int wins = next - level;
  if (Text* t = GiftText.Get())
    t->SetText(wins <= 1 ? std::string("A new skin next level!")
                         : "New skin in " + std::to_string(wins) + " levels");
}

void WonScreen::PopIn() {
  // A short pop of the praise line: the one moment of the screen that moves.
  for (Ref<Text>* r : {&CelebrationText, &LevelText}) {
    Text* t = r->Get();
    if (!t) continue;
    Node* n = &t->GetNode();
    // An older pop would go on changing the scale set on the next line. The new one ends at 1,
    // with OutBack carrying it a little past on the way.
    Tweens::Kill(n);
    n->SetLocalScale({0.6f, 0.6f, 0.6f});
    Tweens::Scale(n, 1.0f, 0.35f).SetEase(Ease::OutBack).SetTarget(n);
  }
}

void WonScreen::OnContinueClicked() {
  if (GameController::Instance()) GameController::Instance()->RestartGameplay();
}

void WonScreen::OnBonusContinueClicked() {
  GameController* game = GameController::Instance();
  if (!game || game->GameState() != State::Won) return;  // a second tap in the same result
  // Read before the save, so analytics gets this level's count whatever saving does to it.
  const int collected = Collected();
  if (PlayerManager* pm = game->PlayerManagerRef.Get()) pm->SaveCollectedGems(1);
  Analytics::OnBonusLevelEnd(game->CurrentLevel(), collected, false);
  game->RequestGemCollectAnimation();
  game->RestartGameplay();
}

void WonScreen::OnClickMultiplyGem() {
  GameController* game = GameController::Instance();
  // Only asks for the video and stays on the screen; no gems are credited here.
  if (OfferRewarded()) {
    game->RequestRewardedAd(RewardType::GemMultiplier);
    return;
  }
  Log::Info(AdNotReadyMessage);
  if (game) game->ShowInfoText(AdNotReadyMessage);
  Analytics::OnRewardNotReady(RewardType::GemMultiplier);
}

void WonScreen::OnClickSkinRewardSelect() {
  if (RewardSkinView* card = RewardSkinViewRef.Get()) SkinManager::ActivateSkin(*card);
  if (GameController::Instance()) GameController::Instance()->RestartGameplay();
}

void WonScreen::OnClickSkinRewardWatch() {
  GameController* game = GameController::Instance();
  if (game && game->Ads && game->Ads->ShouldOfferRewardedVideo(RewardType::Skin)) {
    // Goes through SkinManager rather than the controller; the unlock comes back through the
    // handler set at the end of Init, unless the skin screen has replaced it.
    SkinManager::RequestRewardedAd();
    return;
  }
  Log::Info(AdNotReadyMessage);
  if (game) game->ShowInfoText(AdNotReadyMessage);
  Analytics::OnRewardNotReady(RewardType::Skin);
}

}  // namespace zarn
