// WithdrawScreen: the settings menu's way back out of the data consent. It explains what withdrawing
// means and offers two answers: keep playing (nothing changes) or withdraw, which hands over to the
// consent controller (stored consent off, the consent question back until it is answered again).
#pragma once

#include "services/consent_data_controller.h"

namespace zarn {

class Button;

class WithdrawScreen : public ConsentView {
  ZARN_COMPONENT(WithdrawScreen)
 public:
  Ref<Button> KeepPlaying;
  Ref<Button> Withdraw;

  void VisitFields(FieldVisitor& v) override;
  void Init(ConsentDataController& controller) override;
  void Show() override;
  void Hide() override;
  bool IsShown() const;

 private:
  Ref<ConsentDataController> _consentDataController;
};

}  // namespace zarn
