// The consent question: a full-screen panel over the splash (and later over the game) with a short
// explanation, a link to the privacy policy and one button that gives consent. It stays up until
// that button is pressed; there is no way around it, as the ads cannot load without an answer.
#pragma once

#include "services/consent_data_controller.h"

namespace zarn {

class Button;

class ConsentScreen : public ConsentView {
  ZARN_COMPONENT(ConsentScreen)
 public:
  Ref<Button> GiveConsentButton;
  Ref<Button> PrivacyPolicyButton;

  void VisitFields(FieldVisitor& v) override;
  void Init(ConsentDataController& controller) override;
  void Show() override;
  void Hide() override;
  bool IsShown() const;
};

}  // namespace zarn
