#include "ui/screens/ui_controller.h"

#include "ab/kovel_ab.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "services/kovel_cross_promo_view.h"
#include "ui/popups/rate_popup.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(UiController);

UiController* UiController::Instance = nullptr;

void UiController::Awake() {
  if (!Instance) {
    Instance = this;
    IGameScreens::Current = this;
  } else if (Instance != this) {
    Engine::Get().Destroy(&GetNode());
  }
}

void UiController::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  if (IGameScreens::Current == this) IGameScreens::Current = nullptr;
}

void UiController::VisitFields(FieldVisitor& v) {
  Visit(v, "LevelLabel", LevelLabel);
  Visit(v, "ProgressFill", ProgressFill);
  Visit(v, "StartHint", StartHint);
  Visit(v, "CrossPromoView", CrossPromoView);
}

void UiController::Init() {
  if (GameController::Instance) UpdateUi(GameController::Instance->GameState());
}

void UiController::UpdateUi(State gameState) {
  _shownState = gameState;
  if (Node* hint = StartHint.Get()) hint->SetActive(gameState == State::WaitingToStart);
  GameController* game = GameController::Instance;
  if (gameState == State::Won && game && game->LevelRef) {
    // Until the won screen exists, a bonus level's gems are banked once, as its continue does.
    if (game->LevelRef->IsBonusLevel() && game->PlayerManagerRef)
      game->PlayerManagerRef->SaveCollectedGems(1);
    game->LevelRef->StartRestartGameplayCoroutine();
  }
  if (gameState == State::Dead) _deadSince = Time::RealtimeSinceStartup();
  // Every showing of the start screen advances the promotion to its next game; it belongs to the
  // start screen only.
  if (KovelCrossPromoView* promo = CrossPromoView.Get()) {
    if (gameState != State::WaitingToStart) {
      promo->GetNode().SetActive(false);
    } else if (game) {
      promo->PlayNext(game->CrossPromo.Get(), game->CurrentLevel(),
                      game->Ab ? game->Ab->GetGroup("cross_promo") : 0);
    }
  }
}

void UiController::Update() {
  if (_shownState != State::Dead || Time::RealtimeSinceStartup() - _deadSince < RestartTapDelay) return;
  if (Input::TouchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began && GameController::Instance)
    GameController::Instance->RestartGameplay();
}

void UiController::UpdateLevel(int level) {
  _shownLevel = level;
  if (Text* label = LevelLabel.Get())
    label->SetText(level < 0 ? "Bonus Level" : "Level " + std::to_string(level + 1));
  UpdateLevelProgress(0);
}

void UiController::UpdateLevelProgress(float progress) {
  _progress = progress;
  if (Image* fill = ProgressFill.Get()) fill->SetFillAmount(progress);
}

void UiController::ShowInfoText(const std::string& msg) { Log::Info("UiController", msg); }

bool UiController::ShowRatePopup(bool voluntary, std::function<void()> onExit) {
  auto tmpl = Resources::Load<Template>("RatePopup");
  if (!tmpl) {
    Log::Error("UiController", "RatePopup resource is missing");
    return false;
  }
  Node* popupNode = Instantiate(*tmpl, nullptr, false);
  RatePopup* popup = popupNode ? popupNode->GetComponentInChildren<RatePopup>(true) : nullptr;
  if (!popup) {
    Log::Error("UiController", "RatePopup has no RatePopup component");
    if (popupNode) Engine::Get().Destroy(popupNode);
    return false;
  }
  Ref<Node> instance(popupNode);
  popup->ExitAction = [onExit = std::move(onExit), instance] {
    if (onExit) onExit();
    if (Node* n = instance.Get()) Engine::Get().Destroy(n);
  };
  popup->Show(voluntary);
  return true;
}

}  // namespace zarn
