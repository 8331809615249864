// Colour schemes of the levels. This version keeps the materials as the scene sets them.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class ColorController : public Component {
  ZARN_COMPONENT(ColorController)
 public:
  void Init() {}
  void OnLevelPassed() {}
};

}  // namespace zarn
