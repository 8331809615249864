// The settings menu as the game controller reads it. The menu belongs to the screens, above the
// game; it derives from this so the controller's scene reference can name it.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class GameSettings : public Component {
 public:
  virtual void Init() = 0;
  virtual bool VibrationOn() const = 0;
};

}  // namespace zarn
