// The settings as the game reads them: vibration on or off (stored under "VibrationOn"; off by
// default on Android, on elsewhere), and the music and sound switches the audio reads.
#pragma once

#include "game/flow/game_settings.h"

namespace zarn {

class SettingsController : public GameSettings {
  ZARN_COMPONENT(SettingsController)
 public:
  static constexpr const char* VibrationKey = "VibrationOn";
  static constexpr const char* MusicKey = "BGM_IS_ON";
  static constexpr const char* SoundKey = "SFX_IS_ON";
  /// The platform decides the vibration default; desktop builds play as the phones that are not Android.
  static inline bool IsAndroid = false;

  void Init() override;
  bool VibrationOn() const override { return _vibrationOn; }
  /// Flips vibration and stores it; true (after one selection tick) when it is now on.
  bool ToggleVibration();
  static bool MusicOn();
  static bool SoundOn();
  static bool ToggleMusic();
  static bool ToggleSound();

 private:
  bool _vibrationOn = true;
};

}  // namespace zarn
