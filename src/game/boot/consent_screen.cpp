/*
 * Connects the consent panel's three buttons to their actions and shows or hides the panel by
 * switching its own node on and off. The two answers are passed to the controller given to Init,
 * while the policy button opens a URL without touching it.
 */
#include "game/boot/consent_screen.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "sdk/build_settings.h"
#include "util/native_bridge.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ConsentScreen);

void ConsentScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "GiveConsentButton", GiveConsentButton);
  Visit(v, "RefuseConsentButton", RefuseConsentButton);
  Visit(v, "PrivacyPolicyButton", PrivacyPolicyButton);
}

void ConsentScreen::Init(ConsentDataController& controller) {
  // The click handlers hold this Ref, not the raw reference, so a press after the controller is
  // gone does nothing. Clearing each button's listeners first keeps a repeated Init from reporting
  // one press twice.
  Ref<ConsentDataController> ref(&controller);
  if (Button* b = GiveConsentButton.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([ref] {
      if (ConsentDataController* c = ref.Get()) c->OnConsentOfDataGiven();
    });
  }
  if (Button* b = RefuseConsentButton.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([ref] {
      if (ConsentDataController* c = ref.Get()) c->OnConsentOfDataRefused();
    });
  }
  if (Button* b = PrivacyPolicyButton.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([] { UrlOpener::OpenURL(sdk::build::kPrivacyPolicyUrl); });
  }
}

void ConsentScreen::Show() { GetNode().SetActive(true); }
void ConsentScreen::Hide() { GetNode().SetActive(false); }
bool ConsentScreen::IsShown() const { return GetNode().ActiveSelf(); }

}  // namespace zarn
