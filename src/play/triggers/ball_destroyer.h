// A removal volume: swallowable objects that enter it go back to the pool, counted by nobody.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class BallDestroyer : public Component {
  ZARN_COMPONENT(BallDestroyer)
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace zarn
