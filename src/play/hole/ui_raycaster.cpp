/*
 * Asks the event system and the canvas raycaster about UI under a point. Init reads the current
 * event system once; without one, both queries answer false.
 */
#include "play/hole/ui_raycaster.h"

#include <vector>

#include "engine/core/component_registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(UIRaycaster);

namespace {
// Reused between calls: steering asks every frame while a finger is down.
std::vector<RaycastResult>& Hits() {
  // One list serves every instance, so its contents last only until the next query.
  static std::vector<RaycastResult> hits;
  return hits;
}
}  // namespace

void UIRaycaster::VisitFields(FieldVisitor& v) { Visit(v, "Raycaster", Raycaster); }

void UIRaycaster::Init() { _eventSystem = EventSystem::Current(); }

bool UIRaycaster::IsPointerOverUi(int fingerId) const {
  return _eventSystem && _eventSystem->IsPointerOverGameObject(fingerId);
}

bool UIRaycaster::IsMouseOnTag(const std::string& searchTag, Vec3 pos) const {
  if (!Raycaster || !_eventSystem) return false;
  std::vector<RaycastResult>& hits = Hits();
  hits.clear();
  Raycaster->Raycast({pos.x, pos.y}, hits);
  for (size_t i = hits.size(); i-- > 0;) {
    // The tag must be on the hit node itself; a tagged parent does not count.
    if (hits[i].node && hits[i].node->CompareTag(searchTag)) return true;
  }
  return false;
}

}  // namespace zarn
