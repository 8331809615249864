/*
 * Ties the two answers of the withdrawal screen to their effects; Init must run before the buttons
 * do anything. Either answer hides the screen first, then reports the choice to keep playing or
 * passes the withdrawal to the consent controller.
 */
#include "ui/settings/withdraw_screen.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "services/analytics.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(WithdrawScreen);

void WithdrawScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "KeepPlaying", KeepPlaying);
  Visit(v, "Withdraw", Withdraw);
}

void WithdrawScreen::Init(ConsentDataController& controller) {
  _consentDataController = Ref<ConsentDataController>(&controller);
  if (Button* b = KeepPlaying.Get()) {
    // Earlier listeners go first, so a repeated Init does not make one tap answer twice.
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] {
      Hide();
      Analytics::OnConsentWithdraw("keep_playing");
    });
  }
  if (Button* b = Withdraw.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] {
      Hide();
      if (ConsentDataController* c = _consentDataController.Get()) c->OnWithdrawOfConsent();
    });
  }
}

void WithdrawScreen::Show() { GetNode().SetActive(true); }
void WithdrawScreen::Hide() { GetNode().SetActive(false); }
bool WithdrawScreen::IsShown() const { return GetNode().ActiveSelf(); }

}  // namespace zarn
