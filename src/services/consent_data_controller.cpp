/*
 * Carries a consent answer from a button press to the action waiting for it, in two stages.
 * Showing the question parks the action and registers a ConsentAnswered handler. The press goes
 * through Answer, which settles the stored state and raises the event; the handler later calls
 * ApplyAnswer, which runs the action.
 */
#include "services/consent_data_controller.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/ads/test_ad_network.h"
#include "services/analytics.h"
#include "util/game_events.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ConsentDataController);

void ConsentDataController::VisitFields(FieldVisitor& v) {
  Visit(v, "ConsentScreen", ConsentScreen);
  Visit(v, "WithdrawScreen", WithdrawScreen);
}

void ConsentDataController::Init() {
  if (ConsentView* screen = ConsentScreen.Get()) screen->Init(*this);
  if (ConsentView* screen = WithdrawScreen.Get()) screen->Init(*this);
}

bool ConsentDataController::CanRequestConsentOfData() const {
  // The stored answer is tested first, so a player who has answered never causes a query to the ad
  // service.
  return !IsDataConsentGiven() && !IsDataConsentRefused() && IsConsentApplies();
}

bool ConsentDataController::IsConsentApplies() {
  return sdk::TestAdNetwork::GetConsentDialogState() == sdk::ConsentDialogState::Applies;
}

bool ConsentDataController::IsDataConsentGiven() {
  // An absent key reads as 0, which equals neither 1 nor 2, so both this and IsDataConsentRefused
  // are then false.
  return Prefs::GetInt(DataConsentGivenKey, 0) == ConsentGiven;
}

bool ConsentDataController::IsDataConsentRefused() {
  return Prefs::GetInt(DataConsentGivenKey, 0) == ConsentRefused;
}

void ConsentDataController::ShowConsentScreen(std::function<void()> onAnswered) {
  Analytics::OnConsentPopupShow();
  IsConsentWaiting = true;
  // Only one action is held: asking again before an answer replaces it.
  _onAnswered = std::move(onAnswered);
  // The answer is a button press; what it sets off (the ads, the game screen) waits for the game's
  // events point, and the boot has no game controller yet: this controller takes its own kind.
  Ref<ConsentDataController> self(this);
  GameEvents::Of(Engine::Get()).SetKindHandler(GameEventKind::ConsentAnswered, [self](const GameEvent&) {
    if (ConsentDataController* c = self.Get()) c->ApplyAnswer();
  });
  if (ConsentView* screen = ConsentScreen.Get()) {
    screen->Show();
  } else {
    Log::Error("ConsentDataController", "no consent screen in the scene; the question cannot be answered");
  }
}

void ConsentDataController::OnConsentOfDataGiven() {
  Analytics::OnConsentGiven();
  Answer(ConsentGiven, true);
}

void ConsentDataController::OnConsentOfDataRefused() {
  Analytics::OnConsentRefused();
  Answer(ConsentRefused, false);
}

void ConsentDataController::OnWithdrawOfConsent() {
  Analytics::OnConsentWithdraw("withdraw");
  Answer(ConsentRefused, false);
}

// The event is raised last, so whoever handles it finds the choice saved and the waiting flag
// cleared. A refusal and a withdrawal both store 2.
void ConsentDataController::Answer(int stored, bool consent) {
  sdk::TestAdNetwork::SetHasUserConsent(consent);
  Prefs::SetInt(DataConsentGivenKey, stored);
  IsConsentWaiting = false;
  if (ConsentView* screen = ConsentScreen.Get()) screen->Hide();
  if (ConsentView* screen = WithdrawScreen.Get()) screen->Hide();
  GameEvents::Raise({GameEventKind::ConsentAnswered, {}, stored});
}

void ConsentDataController::ApplyAnswer() {
  // Must precede the action: if that asks again, it registers a new handler, which a later removal
  // would take away.
  GiveBackAnswers();
  // Moved out first: the action may ask the question again, which replaces it.
  if (auto action = std::move(_onAnswered)) {
    // A moved-from std::function has an unspecified value, and OnDestroy tests this field, so it
    // is emptied explicitly.
    _onAnswered = nullptr;
    action();
  }
}

void ConsentDataController::GiveBackAnswers() {
  if (GameEvents* events = Engine::Get().FindState<GameEvents>())
    events->SetKindHandler(GameEventKind::ConsentAnswered, nullptr);
}

void ConsentDataController::OnDestroy() {
  // A pending action means the question is still open and the handler still registered.
  if (_onAnswered) GiveBackAnswers();
}

}  // namespace zarn
