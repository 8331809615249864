/*
 * Keeps three switches in Prefs as 1 or 0. Vibration is cached in a member that Init must fill
 * first, while music and sound are read from Prefs on every call and so need no instance.
 */
#include "ui/settings/settings_controller.h"

#include "engine/core/component_registry.h"
#include "engine/prefs/prefs.h"
#include "play/feedback/taptic.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SettingsController);

void SettingsController::Init() { _vibrationOn = Prefs::GetInt(VibrationKey, IsAndroid ? 0 : 1) == 1; }

bool SettingsController::ToggleVibration() {
  _vibrationOn = !_vibrationOn;
  // Stored before the early return, so switching off is saved too.
  Prefs::SetInt(VibrationKey, _vibrationOn ? 1 : 0);
  if (!_vibrationOn) return false;
  TapticManager::Selection();
  return true;
}

bool SettingsController::MusicOn() { return Prefs::GetInt(MusicKey, 1) == 1; }
bool SettingsController::SoundOn() { return Prefs::GetInt(SoundKey, 1) == 1; }
bool SettingsController::ToggleMusic() {
  Prefs::SetInt(MusicKey, MusicOn() ? 0 : 1);
  return MusicOn();
}
bool SettingsController::ToggleSound() {
  Prefs::SetInt(SoundKey, SoundOn() ? 0 : 1);
  return SoundOn();
}

}  // namespace zarn
