/*
 * Wires the three buttons of the consent screen and fills in its wording. Init binds the taps to
 * the consent controller; Show then picks the button and texts that fit the current answer and
 * reveals the node. A tap hides the screen first and then reports to analytics or hands the answer
 * to the controller.
 */
#include "ui/settings/withdraw_screen.h"

#include <string>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "sdk/build_settings.h"
#include "services/analytics.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(WithdrawScreen);

void WithdrawScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "KeepPlaying", KeepPlaying);
  Visit(v, "Withdraw", Withdraw);
  Visit(v, "GiveConsent", GiveConsent);
  Visit(v, "Heading", Heading);
  Visit(v, "Body", Body);
}

void WithdrawScreen::Init(ConsentDataController& controller) {
  _consentDataController = Ref<ConsentDataController>(&controller);
  if (Button* b = KeepPlaying.Get()) {
    // Old listeners go first on each button, so a second Init leaves one handler per tap instead
    // of stacking a duplicate that would report or hand over twice.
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
  if (Button* b = GiveConsent.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] {
      Hide();
      if (ConsentDataController* c = _consentDataController.Get()) c->OnConsentOfDataGiven();
    });
  }
}

void WithdrawScreen::Show() {
  // Read at every Show, so a changed answer is picked up the next time the screen opens; a change
  // while it is open leaves the shown button and texts as they are.
  const bool given = ConsentDataController::IsDataConsentGiven();
  if (Button* b = Withdraw.Get()) b->GetNode().SetActive(given);
  if (Button* b = GiveConsent.Get()) b->GetNode().SetActive(!given);
  if (Text* t = Heading.Get()) t->SetText(given ? "Withdraw consent?" : "Personalised ads are off");
  if (Text* t = Body.Get()) {
    std::string body =
        given ? "Ads keep Zarn Ball free. If you withdraw, we stop using your advertising identifier "
                "and show ads that are not personalised. The game plays on either way."
              : "You said no thanks, so the ads you see are not personalised. Tap Allow to let us "
                "and our partners use your advertising identifier for the ads you see.";
    body.append(" Our <link=\"").append(sdk::build::kPrivacyPolicyUrl);
    body.append("\"><color=#3D8BFF>privacy policy</color></link> tells more.");
    t->SetText(body);
  }
  GetNode().SetActive(true);
}

void WithdrawScreen::Hide() { GetNode().SetActive(false); }
bool WithdrawScreen::IsShown() const { return GetNode().ActiveSelf(); }

}  // namespace zarn
