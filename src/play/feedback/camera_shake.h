// Shakes the main camera when the ball dies.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class CameraShake : public Component {
  ZARN_COMPONENT(CameraShake)
 public:
  float Duration = 0.3f;
  float Strength = 0.05f;
  void VisitFields(FieldVisitor& v) override;
  void ShakeIt();
};

}  // namespace zarn
