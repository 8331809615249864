/*
 * Wires a button and a rich text to one shared label, which shows whichever was tapped last.
 */
#include "engine/ui/ui_test_screen.h"

#include "engine/core/component_registry.h"
#include "engine/log/log.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(UiTestScreen);

void UiTestScreen::Start() {
  if (Button* b = TapButton.Get()) {
    // Dropping earlier listeners keeps a repeated Start from counting a tap twice.
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] {
      ++_taps;
      if (Text* l = Label.Get())
        l->SetText("Tapped " + std::to_string(_taps) + (_taps == 1 ? " time" : " times"));
    });
  }
}

void UiTestScreen::OnPointerClick(PointerEventData& e) {
  Text* t = LinkText.Get();
  if (!t) return;
  std::string link = t->FindIntersectingLink(e.position);
  // A tap beside the links leaves the label as it was.
  if (link.empty()) return;
  Log::Info("UiTestScreen", "link " + link);
  if (Text* l = Label.Get()) l->SetText("Link: " + link);
}

void UiTestScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "TapButton", TapButton);
  Visit(v, "Label", Label);
  Visit(v, "LinkText", LinkText);
}

}  // namespace zarn
