/*
 * Sets the screen up afresh on each InitOnGameLost and lets tweens and routines play it out. The
 * continue offer is checked once there and picks the path: without it the restart button shows at
 * once; with it a ring, a seconds counter and a delayed restart button run side by side. The video
 * button checks the offer again when pressed. What a restart does comes from outside, through
 * SetOnReplayClickListener.
 */
#include "ui/results/lost_screen.h"

#include "ads/video_ads_max.h"
#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/game_controller.h"
#include "services/analytics.h"
#include "ui/results/won_screen.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LostScreen);

void LostScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "LevelText", LevelText);
  Visit(v, "WatchVideoButtonRoot", WatchVideoButtonRoot);
  Visit(v, "WatchVideoButton", WatchVideoButton);
  Visit(v, "WatchVideoProgress", WatchVideoProgress);
  Visit(v, "WatchVideoProgressText", WatchVideoProgressText);
  Visit(v, "RestartButton", RestartButton);
  Visit(v, "Bg", Bg);
}

bool LostScreen::OfferContinue() {
  GameController* game = GameController::Instance();
  return game && game->Ads && game->Ads->ShouldOfferRewardedVideo(RewardType::Continue);
}

CanvasGroup* LostScreen::Group() { return GetNode().GetComponent<CanvasGroup>(); }

void LostScreen::Start() {
  // Replaces whatever listener the button had, so one set before Start is lost.
  SetOnWatchVideoClickListener([] {
    GameController* game = GameController::Instance();
    if (!game) return;
    // The video may have gone since the offer was made (shown elsewhere, expired): say so, as the
    // won screen does, rather than a press that does nothing.
    if (!OfferContinue()) {
      Log::Info(WonScreen::AdNotReadyMessage);
      game->ShowInfoText(WonScreen::AdNotReadyMessage);
      Analytics::OnRewardNotReady(RewardType::Continue);
      return;
    }
    game->RequestRewardedAd(RewardType::Continue);
  });
}

void LostScreen::SetOnReplayClickListener(std::function<void()> action) {
  if (Button* b = RestartButton.Get()) {
    // Clearing first keeps repeated calls from stacking up actions on one press.
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener(std::move(action));
  }
}

void LostScreen::SetOnWatchVideoClickListener(std::function<void()> action) {
  if (Button* b = WatchVideoButton.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener(std::move(action));
  }
}

std::string LostScreen::RestartLabel() const {
  Button* b = RestartButton.Get();
  Text* label = b ? b->GetNode().GetComponentInChildren<Text>(true) : nullptr;
  return label ? label->GetText() : "";
}

void LostScreen::InitOnGameLost() {
  GameController* game = GameController::Instance();
  // Levels count from 0 inside and from 1 on screen: level 4 reads "Level 5", and no controller
  // reads "Level 1".
  if (Text* t = LevelText.Get())
    t->SetText("Level\n" + std::to_string((game ? game->CurrentLevel() : 0) + 1));

  // Fade in after a second of real time (the death's slow motion must not stretch it).
  if (CanvasGroup* group = Group()) {
    group->Interactable = false;
    // A fade left from an earlier call would go on driving the alpha and could make the screen
    // pressable too early.
    Tweens::Kill(group);
    group->Alpha = 0;
    // The fade may finish after the screen is gone, so the callback checks a Ref instead of using
    // this.
    Ref<LostScreen> self(this);
    UiTweens::Fade(group, 1, 0.1f).SetDelay(1).SetUpdate(true).OnComplete([self] {
      if (LostScreen* me = self.Get())
        if (CanvasGroup* g = me->Group()) g->Interactable = true;
    });
  }

  const bool offer = OfferContinue();
  if (Node* root = WatchVideoButtonRoot.Get()) root->SetActive(offer);
  Button* restart = RestartButton.Get();
  if (restart) restart->GetNode().SetActive(false);
  auto showRestart = [this](const char* label) {
    Button* b = RestartButton.Get();
    if (!b) return;
    // The label changes while the button is still hidden, so an old text does not flash up.
    if (Text* t = b->GetNode().GetComponentInChildren<Text>(true)) t->SetText(label);
    b->GetNode().SetActive(true);
  };
  // Routines left from an earlier call would count _secondsLeft down as well and bring up "No
  // Thanks" too soon.
  if (_secondsRoutine) StopRoutine(_secondsRoutine);
  if (_noThanksRoutine) StopRoutine(_noThanksRoutine);
  _secondsRoutine = _noThanksRoutine = {};
  if (!offer) {
    showRestart("Tap to restart");
    return;
  }

  if (Image* ring = WatchVideoProgress.Get()) {
    Tweens::Kill(ring);
    ring->SetFillAmount(1);
    Ref<LostScreen> self(this);
    // The restart button is due after 2 s and the ring ends after 5 s, so the callback only
    // changes the label and leaves showing the button to the routine.
    UiTweens::FillAmount(ring, 0, static_cast<float>(WatchSeconds)).SetEase(Ease::Linear).OnComplete([self] {
      LostScreen* me = self.Get();
      if (!me) return;
      // The offer has expired: "No Thanks" would refuse nothing any more.
      if (Node* r = me->WatchVideoButtonRoot.Get()) r->SetActive(false);
      if (Button* b = me->RestartButton.Get())
        if (Text* t = b->GetNode().GetComponentInChildren<Text>(true)) t->SetText("Tap to restart");
    });
  }
  _secondsLeft = WatchSeconds;
  _secondsRoutine = KovelCoroutine::RunRepeated(
      this, 0, 1,
      [this] {
        // Writes first, then counts down: the five runs show 5, 4, 3, 2, 1.
        if (Text* t = WatchVideoProgressText.Get()) t->SetText(std::to_string(_secondsLeft));
        --_secondsLeft;
      },
      WatchSeconds);
  _noThanksRoutine = KovelCoroutine::RunDelayed(this, NoThanksDelay, [showRestart] {
    Log::Info("Waited 2 seconds.");
    showRestart("No Thanks");
  });
}

}  // namespace zarn
