#include "ui/popups/rate_popup.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(RatePopup);

void RatePopup::Show(bool voluntary) {
  _voluntary = voluntary;
  GetNode().SetActive(true);
}

void RatePopup::Close() {
  if (ExitAction) ExitAction();
}

}  // namespace zarn
