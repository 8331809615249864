/*
 * Turns game moments into vibration strengths, asking the vibration setting first and then passing
 * the feedback kind's enum value to the native bridge.
 */
#include "play/feedback/taptic.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "util/native_bridge.h"

namespace zarn {

TapticHandler::Pulses& TapticHandler::Current() { return Engine::Get().State<Pulses>(); }

std::function<bool()>& TapticHandler::IsVibrationOn() { return Current().isVibrationOn; }

// An installed switch wins over the stored value; without one, only a stored 1 counts as on.
bool TapticHandler::VibrationOn() {
  const std::function<bool()>& on = Current().isVibrationOn;
  return on ? on() : Prefs::GetInt("VibrationOn", 1) == 1;
}

void TapticHandler::ObjectInBlackHole() {
  if (!VibrationOn()) return;
  double& lastTime = Current().lastTime;
  const double t = Time::RealtimeSinceStartup();
  // Measured from the last pulse sent, not the last request: objects at 1.000, 1.015 and 1.030 s
  // pulse at the first and third.
  if (t - lastTime <= ThrottleTime) return;
  lastTime = t;
  TapticManager::Impact(ImpactFeedback::Medium);
}

void TapticHandler::Died() {
  if (VibrationOn()) TapticManager::Notification(NotificationFeedback::Error);
}

void TapticManager::Vibrate(int intensity) {
  // This flag is static, so the bridge starts once for the process, while the throttle time is
  // kept per engine.
  if (!_isAndroidInit) {
    KovelAndroidVibrations::Init();
    _isAndroidInit = true;
  }
  KovelAndroidVibrations::Vibrate(intensity);
}

void TapticManager::Impact(ImpactFeedback feedback) { Vibrate(static_cast<int>(feedback)); }
void TapticManager::Notification(NotificationFeedback feedback) { Vibrate(static_cast<int>(feedback)); }
void TapticManager::Selection() { Vibrate(0); }

}  // namespace zarn
