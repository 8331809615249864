// Base of the piece animations: the piece calls OnGenerate once its bits are in place and Trigger
// when the ball approaches and on every move after that; each animation decides what a repeated
// Trigger does.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class AnimateBehaviour : public Component {
 public:
  virtual void OnGenerate() {}
  virtual void Trigger() {}
};

}  // namespace zarn
