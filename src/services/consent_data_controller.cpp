/*
 * Asks for data consent, stores the answer as 0 or 1 in preferences and passes a yes on to the ad
 * SDK and analytics. ShowConsentScreen parks the caller's action, and OnConsentOfDataGiven later
 * runs it. Withdrawal goes through the same pair, with an action that brings the banner back. Init
 * must run before a screen is shown, since it hands each screen the controller it reports to.
 */
#include "services/consent_data_controller.h"

#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/ads/test_ad_network.h"
#include "services/analytics.h"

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
  return !IsDataConsentGiven() && IsConsentApplies();
}

bool ConsentDataController::IsConsentApplies() {
  return sdk::TestAdNetwork::GetConsentDialogState() == sdk::ConsentDialogState::Applies;
}

bool ConsentDataController::IsDataConsentGiven() { return Prefs::GetInt(DataConsentGivenKey, 0) == 1; }

void ConsentDataController::ShowConsentScreen(std::function<void()> onConsentGiven) {
  Analytics::OnConsentPopupShow();
  // Stays true until OnConsentOfDataGiven runs, even when no screen is set. A second call before
  // the answer replaces the parked action, so the first one is never run.
  IsConsentWaiting = true;
  _onConsentGiven = std::move(onConsentGiven);
  if (ConsentView* screen = ConsentScreen.Get()) {
    screen->Show();
  } else {
    Log::Error("ConsentDataController", "no consent screen in the scene; the question cannot be answered");
  }
}

void ConsentDataController::OnConsentOfDataGiven() {
  Analytics::OnConsentGiven();
  sdk::TestAdNetwork::SetHasUserConsent(true);
  Prefs::SetInt(DataConsentGivenKey, 1);
  IsConsentWaiting = false;
  if (ConsentView* screen = ConsentScreen.Get()) screen->Hide();
  // Moved out first: the action may ask the question again, which replaces it.
  if (auto action = std::move(_onConsentGiven)) {
    // A moved-from std::function has an unspecified state, so it is emptied explicitly before the
    // action can store a new one.
    _onConsentGiven = nullptr;
    action();
  }
}

void ConsentDataController::OnWithdrawOfConsent() {
  Prefs::SetInt(DataConsentGivenKey, 0);
  if (_hideBanner) _hideBanner();
  if (ConsentView* screen = WithdrawScreen.Get()) screen->Hide();
  ShowConsentScreen([this] {
    // _showBanner is looked up when the answer comes, so actions set in the meantime are the ones
    // used.
    if (_showBanner) _showBanner();
  });
  Analytics::OnConsentWithdraw("withdraw");
}

void ConsentDataController::SetBannerActions(std::function<void()> hide, std::function<void()> show) {
  _hideBanner = std::move(hide);
  _showBanner = std::move(show);
}

}  // namespace zarn
