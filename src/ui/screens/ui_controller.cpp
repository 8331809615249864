#include "ui/screens/ui_controller.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/game_controller.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(UiController);

UiController* UiController::Instance = nullptr;

void UiController::Awake() {
  if (!Instance) {
    Instance = this;
  } else if (Instance != this) {
    Engine::Get().Destroy(&GetNode());
  }
}

void UiController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UiController::VisitFields(FieldVisitor& v) {
  Visit(v, "LevelLabel", LevelLabel);
  Visit(v, "ProgressFill", ProgressFill);
  Visit(v, "StartHint", StartHint);
}

void UiController::Init() {
  if (GameController::Instance) UpdateUi(GameController::Instance->GameState());
}

void UiController::UpdateUi(State gameState) {
  _shownState = gameState;
  if (Node* hint = StartHint.Get()) hint->SetActive(gameState == State::WaitingToStart);
}

void UiController::UpdateLevel(int level) {
  _shownLevel = level;
  if (Text* label = LevelLabel.Get()) label->SetText(level < 0 ? "Bonus Level" : "Level " + std::to_string(level + 1));
  UpdateLevelProgress(0);
}

void UiController::UpdateLevelProgress(float progress) {
  _progress = progress;
  if (Image* fill = ProgressFill.Get()) fill->SetFillAmount(progress);
}

void UiController::ShowInfoText(const std::string& msg) { Log::Info("UiController", msg); }

}  // namespace zarn
