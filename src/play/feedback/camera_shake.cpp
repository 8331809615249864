#include "play/feedback/camera_shake.h"

#include "engine/core/component_registry.h"
#include "engine/tween/tweens.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(CameraShake);

void CameraShake::VisitFields(FieldVisitor& v) {
  Visit(v, "Duration", Duration);
  Visit(v, "Strength", Strength);
}

void CameraShake::ShakeIt() { Tweens::ShakePosition(&GetNode(), Duration, Strength); }

}  // namespace zarn
