// The settings menu's state as the game reads it: vibration on or off (stored under "VibrationOn").
#pragma once

#include "game/flow/game_settings.h"

namespace zarn {

class SettingsController : public GameSettings {
  ZARN_COMPONENT(SettingsController)
 public:
  static constexpr const char* VibrationKey = "VibrationOn";
  void Init() override;
  bool VibrationOn() const override;
  void SetVibrationOn(bool on);
};

}  // namespace zarn
