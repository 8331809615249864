/*
 * Turns each game state into a set of visible screens and passes HUD, message, loading and popup
 * requests on to the components that show them. Awake claims the engine slots through which the
 * controller is found and puts the screens in their first layout. After that UpdateUi drives
 * everything: UpdateUiRaw switches the nodes by a table and then initialises the screen just
 * shown, and the promotion is handled last. The references are checked before use, so a scene may
 * leave some of them unset.
 */
#include "ui/screens/ui_controller.h"

#include "ab/kovel_ab.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "game/colors/color_controller.h"
#include "game/flow/game_controller.h"
#include "services/kovel_cross_promo_view.h"
#include "ui/popups/rate_popup.h"
#include "ui/results/lost_screen.h"
#include "ui/results/won_screen.h"
#include "ui/screens/level_progress_ui.h"
#include "ui/screens/loading_ui.h"
#include "ui/screens/start_screen.h"
#include "ui/settings/settings_button.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(UiController);

namespace {
// Accepts null and does nothing when the node's own flag already matches, so repeating a state
// does not switch its nodes again.
void SetActive(Node* n, bool on) {
  if (n && n->ActiveSelf() != on) n->SetActive(on);
}
template <class T>
Node* NodeOf(const Ref<T>& r) {
  T* c = r.Get();
  return c ? &c->GetNode() : nullptr;
}
}  // namespace

void UiController::VisitFields(FieldVisitor& v) {
  Visit(v, "StartScreen", StartScreenRef);
  Visit(v, "PlayScreen", PlayScreen);
  Visit(v, "LostScreen", LostScreenRef);
  Visit(v, "WonScreen", WonScreenRef);
  Visit(v, "LevelProgressUiPlay", LevelProgressUiPlay);
  Visit(v, "LevelProgressUiLost", LevelProgressUiLost);
  Visit(v, "TutorialView", TutorialView);
  Visit(v, "RateButton", RateButton);
  Visit(v, "SettingsButton", SettingsButtonRef);
  Visit(v, "LoadingView", LoadingView);
  Visit(v, "InfoText", InfoText);
  Visit(v, "CrossPromoView", CrossPromoView);
}

void UiController::Awake() {
  // One controller per engine: a second one fails the claim and destroys its own node before it
  // touches any screen.
  if (EngineSlot<UiController>::Claim(this)) {
    EngineSlot<IGameScreens>::Take(this);
  } else {
    Engine::Get().Destroy(&GetNode());
    return;
  }
  SetActive(NodeOf(StartScreenRef), true);
  SetActive(PlayScreen.Get(), false);
  SetActive(NodeOf(LostScreenRef), false);
  SetActive(NodeOf(WonScreenRef), false);
  if (LostScreen* lost = LostScreenRef.Get())
    lost->SetOnReplayClickListener([] {
      if (GameController::Instance()) GameController::Instance()->RestartGameplay();
    });
  if (LoadingUI* loading = LoadingView.Get()) loading->Hide();
  if (Text* info = InfoText.Get()) {
    // ShowInfoText moves the text upwards, so its resting place is saved here, before the first
    // message, and each message starts from it.
    if (RectTransform* rt = info->Rect()) _origInfoTextPos = rt->AnchoredPosition();
    SetActive(&info->GetNode(), false);
  }
}

void UiController::Start() {
  _started = true;
  if (Node* rate = RateButton.Get())
    if (Button* b = rate->GetComponent<Button>())
      b->OnClick.AddListener([] {
        if (GameController::Instance()) GameController::Instance()->ShowRatePopup(true);
      });
  if (GameController::Instance() && !GameController::Instance()->ShouldShowRateButton()) HideRateButton();
}

void UiController::OnDestroy() {
  // A duplicate that failed its claim in Awake is destroyed too; stopping here keeps it from
  // releasing the interface slot of the controller in use.
  if (!EngineSlot<UiController>::Release(this)) return;
  EngineSlot<IGameScreens>::Release(this);
}

void UiController::Init() {
  if (GameController::Instance()) UpdateUi(GameController::Instance()->GameState());
}

void UiController::UpdateUi(State gameState) {
  UpdateUiRaw(static_cast<int>(gameState));
  // Every showing of the start screen advances the promotion to its next game; it belongs to the
  // start screen only.
  if (KovelCrossPromoView* promo = CrossPromoView.Get()) {
    GameController* game = GameController::Instance();
    if (gameState != State::WaitingToStart) {
      promo->GetNode().SetActive(false);
    } else if (game) {
      // Without an experiment object the promotion gets group 0.
      promo->PlayNext(game->CrossPromo.Get(), game->CurrentLevel(),
                      game->Ab ? game->Ab->GetGroup("cross_promo") : 0);
    }
  }
}

void UiController::UpdateUiRaw(int raw) {
  // Both HUDs go on before the state is looked at. A value that matches no state returns from the
  // switch below with them visible, and the other screens and _shownState as they were.
  SetActive(NodeOf(LevelProgressUiPlay), true);
  SetActive(NodeOf(LevelProgressUiLost), true);
  GameController* game = GameController::Instance();
  const int level = game ? game->CurrentLevel() : 0;
  struct Row {
    bool start, tutorial, play, lost, won, hudPlay, hudLost;
  };
  // Each row is filled in the order of Row's fields. The default case returns, so a row is never
  // read unfilled.
  Row row;
  switch (raw) {
    case static_cast<int>(State::WaitingToStart):
      row = {true, true, false, false, false, true, true};
      break;
    case static_cast<int>(State::Playing):
      row = {false, false, true, false, false, true, false};
      break;
    case static_cast<int>(State::Dead):
      row = {false, false, false, true, false, false, true};
      break;
    case static_cast<int>(State::Won):
      row = {false, false, false, false, true, true, true};
      break;
    default:
      return;
  }
  const State state = static_cast<State>(raw);
  _shownState = state;
  SetActive(NodeOf(StartScreenRef), row.start);
  SetActive(TutorialView.Get(), row.tutorial);
  SetActive(PlayScreen.Get(), row.play);
  SetActive(NodeOf(LostScreenRef), row.lost);
  SetActive(NodeOf(WonScreenRef), row.won);
  SetActive(NodeOf(LevelProgressUiPlay), row.hudPlay);
  SetActive(NodeOf(LevelProgressUiLost), row.hudLost);
  // The settings menu stays open only on the start screen; Toggle on an open menu closes it.
  if (state != State::WaitingToStart)
    if (SettingsButton* settings = SettingsButtonRef.Get(); settings && settings->IsOpen) settings->Toggle();

  switch (state) {
    case State::WaitingToStart: {
      UpdateLevelProgress(0);
      // The level's scheme decides the text colours: the level number must read on its ground. Both
      // HUDs take them: the lost screen's lies over the play one while the start screen shows.
      if (ColorController* colors = game ? game->ColorControllerRef.Get() : nullptr) {
        const auto [first, second] = colors->GetStartScreenColor();
        const Pair<Color, Color> pair{first, second};
        if (StartScreen* start = StartScreenRef.Get()) start->SetColor(pair);
        for (LevelProgressUI* hud : {LevelProgressUiPlay.Get(), LevelProgressUiLost.Get()})
          if (hud) hud->SetColor(pair);
      }
      // OnEnable does not run when the screen was already active, as after Awake, so the refresh
      // is called directly. It comes after SetColor and also starts a gem flight that was
      // requested earlier.
      if (StartScreen* start = StartScreenRef.Get()) start->OnShown();
      break;
    }
    case State::Dead:
      if (LostScreen* lost = LostScreenRef.Get()) lost->InitOnGameLost();
      break;
    case State::Won:
      if (WonScreen* won = WonScreenRef.Get()) won->Init(level);
      break;
    case State::Playing:
      break;
  }
}

void UiController::UpdateLevel(int level) {
  if (LevelProgressUI* hud = LevelProgressUiPlay.Get()) hud->UpdateLevel(level, 0, false);
  if (LevelProgressUI* hud = LevelProgressUiLost.Get()) hud->UpdateLevel(level, 0, false);
}

void UiController::UpdateLevelProgress(float progress) {
  // Only the play HUD animates; with false the lost screen's copy gets the same numbers but its
  // gem icon never punches.
  if (LevelProgressUI* hud = LevelProgressUiPlay.Get()) hud->UpdateProgress(progress, true);
  if (LevelProgressUI* hud = LevelProgressUiLost.Get()) hud->UpdateProgress(progress, false);
}

void UiController::ShowTutorialAfterRewardedReset(bool show) { SetActive(TutorialView.Get(), show); }

void UiController::HideRateButton() {
  // The menu is closed along with hiding the button. If it is already closed, Toggle must not be
  // called, as it would open it.
  if (SettingsButton* settings = SettingsButtonRef.Get(); settings && settings->IsOpen) settings->Toggle();
  SetActive(RateButton.Get(), false);
}

void UiController::RequestSpawnGems() {
  if (StartScreen* start = StartScreenRef.Get()) start->RequestSpawnGems();
}

void UiController::SetLoadingVisible(bool visible) {
  // A timeout left from an earlier call would hide a newer overlay too soon. Shown at 0 and again
  // at 6 seconds, the overlay now times out at 16, not at 10.
  if (_loadingTimeoutCoroutine) {
    StopRoutine(_loadingTimeoutCoroutine);
    _loadingTimeoutCoroutine = {};
  }
  if (visible) {
    _loadingTimeoutCoroutine = KovelCoroutine::RunDelayed(this, LoadingTimeout, [this] {
      // The handle is cleared first, so the nested call does not try to stop the routine it is
      // running in.
      _loadingTimeoutCoroutine = {};
      SetLoadingVisible(false);
    });
    if (LoadingUI* loading = LoadingView.Get()) loading->Show();
  } else if (LoadingUI* loading = LoadingView.Get()) {
    loading->Hide();
  }
  // Touch is off exactly as long as the overlay is requested; the timeout comes through here as
  // well and so gives it back.
  if (GameController::Instance()) GameController::Instance()->SetTouchEnabled(!visible);
}

void UiController::ShowInfoText(const std::string& msg) {
  Log::Info("UiController", msg);
  Text* text = InfoText.Get();
  if (!text) return;
  RectTransform* rt = text->Rect();
  text->SetText(msg);
  text->SetColor(Color::White());
  // A message may arrive while the last one is still fading. Its tweens are killed before the node
  // is shown again, or the old fade would go on and hide the new text.
  Tweens::Kill(text);
  if (rt) Tweens::Kill(rt);
  SetActive(&text->GetNode(), true);
  if (!rt) return;
  rt->SetAnchoredPosition(_origInfoTextPos);
  // The rise takes 2 seconds, and the fades wait 1.5 and run 0.5, so movement and fading end
  // together.
  UiTweens::AnchorPosY(rt, _origInfoTextPos.y + 30, 2);
  // Its dark backing keeps the message readable over any screen (yellow skin cells included).
  if (Image* back = text->GetNode().GetComponent<Image>()) {
    Tweens::Kill(back);
    back->SetAlpha(InfoBackingAlpha);
    UiTweens::Fade(back, 0, 0.5f).SetDelay(1.5f);
  }
  Ref<Text> ref(text);
  // Captures a reference rather than the raw pointer, because the text may be destroyed during
  // these 2 seconds.
  UiTweens::Fade(text, 0, 0.5f).SetDelay(1.5f).OnComplete([ref] {
    if (Text* t = ref.Get()) t->GetNode().SetActive(false);
  });
}

// Returns true once the popup is up, and onExit then runs when it exits. On false onExit is not
// called, so a caller waiting for it has to go on by itself.
bool UiController::ShowRatePopup(bool voluntary, std::function<void()> onExit) {
  auto tmpl = Resources::Load<Template>("RatePopup");
  if (!tmpl) {
    Log::Error("UiController", "RatePopup resource is missing");
    return false;
  }
  Node* popupNode = Instantiate(*tmpl, &GetNode(), false);
  RatePopup* popup = popupNode ? popupNode->GetComponentInChildren<RatePopup>(true) : nullptr;
  if (!popup) {
    Log::Error("UiController", "RatePopup has no RatePopup component");
    // The instance is already attached to this node, so it has to be removed again when it turns
    // out to be unusable.
    if (popupNode) Engine::Get().Destroy(popupNode);
    return false;
  }
  Ref<Node> instance(popupNode);
  // onExit runs before the popup is destroyed. The reference covers the case that the callback has
  // already removed the node.
  popup->SetOnExit([onExit = std::move(onExit), instance] {
    if (onExit) onExit();
    if (Node* n = instance.Get()) Engine::Get().Destroy(n);
  });
  popup->Show(voluntary);
  return true;
}

}  // namespace zarn
