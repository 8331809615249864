// The trigger that detaches swallowable objects from their animated piece. Fever widens its sphere.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class BlackHoleAnimationKiller : public Component {
  ZARN_COMPONENT(BlackHoleAnimationKiller)
 public:
  void SetColliderRadius(float radius);
  void ResetColliderRadius();
  void Awake() override;

 private:
  float _defaultRadius = 0;
};

}  // namespace zarn
