#include "ui/settings/settings_controller.h"

#include "engine/core/component_registry.h"
#include "engine/prefs/prefs.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SettingsController);

void SettingsController::Init() {}
bool SettingsController::VibrationOn() const { return Prefs::GetInt(VibrationKey, 1) == 1; }
void SettingsController::SetVibrationOn(bool on) { Prefs::SetInt(VibrationKey, on ? 1 : 0); }

}  // namespace zarn
