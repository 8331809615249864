// Opens the link under a tap on a rich text (<link="https://...">privacy policy</link>) with the
// platform's URL opener. The address goes through the native bridge's check, so a text can only
// open web, mail and store links. The text must take raycasts; the component sits on its node or an
// ancestor, where the tap arrives.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_events.h"

namespace zarn {

class Text;

class OpenHyperlinks : public Component, public PointerClickHandler {
  ZARN_COMPONENT(OpenHyperlinks)
 public:
  Ref<Text> LinkText;  ///< scene data; unset: the Text on this node

  void Awake() override;
  void OnPointerClick(PointerEventData& e) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace zarn
