// The settings menu's state as the game reads it: vibration on or off (stored under "VibrationOn").
#pragma once

#include "engine/core/component.h"

namespace zarn {

class SettingsController : public Component {
  ZARN_COMPONENT(SettingsController)
 public:
  static constexpr const char* VibrationKey = "VibrationOn";
  void Init();
  bool VibrationOn() const;
  void SetVibrationOn(bool on);
};

}  // namespace zarn
