/*
 * Both game events check the setting first and end in TapticManager::Vibrate, which gets the
 * feedback kind's enum value as its intensity.
 */
#include "play/feedback/taptic.h"

#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "util/native_bridge.h"

namespace zarn {

bool TapticHandler::VibrationOn() {
  return IsVibrationOn ? IsVibrationOn() : Prefs::GetInt("VibrationOn", 1) == 1;
}

void TapticHandler::ObjectInBlackHole() {
  if (!VibrationOn()) return;
  const double t = Time::RealtimeSinceStartup();
  // Only a pulse that goes out moves the stored time. After one at 1.00 s, an object at 1.01 s is
  // dropped and one at 1.03 s passes.
  if (t - _lastTime <= ThrottleTime) return;
  _lastTime = t;
  TapticManager::Impact(ImpactFeedback::Medium);
}

// Death skips the throttle, so a pulse just before cannot swallow it.
void TapticHandler::Died() {
  if (VibrationOn()) TapticManager::Notification(NotificationFeedback::Error);
}

void TapticHandler::ResetForTests() { _lastTime = 0; }

void TapticManager::Vibrate(int intensity) {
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
