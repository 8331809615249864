// WithdrawScreen: the settings' "My data" screen. It says what the player chose and offers the
// other answer beside "Keep playing": Withdraw while consent is given, Allow while it is refused.
// Either hands over to the consent controller; nothing here stops the game.
#pragma once

#include "services/consent_data_controller.h"

namespace zarn {

class Button;
class Text;

class WithdrawScreen : public ConsentView {
  ZARN_COMPONENT(WithdrawScreen)
 public:
  Ref<Button> KeepPlaying;
  Ref<Button> Withdraw;
  Ref<Button> GiveConsent;  ///< shown instead of Withdraw while consent is refused
  Ref<Text> Heading;
  Ref<Text> Body;

  void VisitFields(FieldVisitor& v) override;
  void Init(ConsentDataController& controller) override;
  void Show() override;
  void Hide() override;
  bool IsShown() const;

 private:
  Ref<ConsentDataController> _consentDataController;
};

}  // namespace zarn
