// The behaviour of the UI test screen (Scenes/UiTest.json): its button counts taps into a label,
// and a tap on a link of its rich text shows the link's id in the same label.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace zarn {

class UiTestScreen : public Component, public PointerClickHandler {
  ZARN_COMPONENT(UiTestScreen)
 public:
  Ref<Button> TapButton;
  Ref<Text> Label;
  Ref<Text> LinkText;  ///< taps on this text's links land here (it must take raycasts)

  int Taps() const { return _taps; }
  void Start() override;  // scene references are bound by then
  void OnPointerClick(PointerEventData& e) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  int _taps = 0;
};

}  // namespace zarn
