// A layer-switch volume: a swallowable object takes LayerOnEnter while inside and LayerOnExit once it
// leaves. Over the hole's opening this is what takes objects off the ground's layer so they fall in.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class ChangeBallLayer : public Component {
  ZARN_COMPONENT(ChangeBallLayer)
 public:
  int LayerOnEnter = 0;
  int LayerOnExit = 0;

  void VisitFields(FieldVisitor& v) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace zarn
