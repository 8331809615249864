// The consent question: a full-screen panel over the splash with a short explanation, a link to the
// privacy policy and two answers of equal weight, Accept and "No thanks". It stays up until one is
// pressed: the ads cannot load before an answer, but either answer lets the game on.
#pragma once

#include "services/consent_data_controller.h"

namespace zarn {

class Button;

class ConsentScreen : public ConsentView {
  ZARN_COMPONENT(ConsentScreen)
 public:
  Ref<Button> GiveConsentButton;
  Ref<Button> RefuseConsentButton;
  Ref<Button> PrivacyPolicyButton;

  void VisitFields(FieldVisitor& v) override;
  void Init(ConsentDataController& controller) override;
  void Show() override;
  void Hide() override;
  bool IsShown() const;
};

}  // namespace zarn
