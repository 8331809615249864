/*
 * Stores the count and shows the badge's node only while it is above zero; a hidden badge keeps
 * its last text.
 */
#include "ui/skins/new_skin_notification.h"

#include <string>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/text.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(NewSkinNotification);

void NewSkinNotification::VisitFields(FieldVisitor& v) { Visit(v, "text", text); }

void NewSkinNotification::SetNewSkinCount(int count) {
  _newSkinCount = count;
  GetNode().SetActive(count > 0);
  if (count > 0 && text) text->SetText(std::to_string(count));
}

}  // namespace zarn
