// Haptics. TapticHandler holds the game's reasons to vibrate (an object in the hole, throttled to
// one pulse per 0.02 s however many fall; death), gated by the vibration setting. TapticManager is
// the device side: it starts the native vibration bridge on first use and vibrates at the strength
// of the feedback kind. Off Android the bridge's stand-in makes that a no-op (or a controller rumble).
#pragma once

#include <functional>

namespace zarn {

enum class ImpactFeedback { Light = 0, Medium = 1, Heavy = 2 };
enum class NotificationFeedback { Success = 0, Warning = 1, Error = 2 };

struct TapticHandler {
  static constexpr double ThrottleTime = 0.02;
  /// Whether vibration is on in the current engine; the game installs its settings' switch.
  /// Unset: the stored "VibrationOn" (1 = on, default on).
  static std::function<bool()>& IsVibrationOn();

  static void ObjectInBlackHole();
  static void Died();

 private:
  // Per engine, as the clock the throttle reads.
  struct Pulses {
    std::function<bool()> isVibrationOn;
    double lastTime = 0;
  };
  static Pulses& Current();
  static bool VibrationOn();
};

struct TapticManager {
  static void Impact(ImpactFeedback feedback);
  static void Notification(NotificationFeedback feedback);
  static void Selection();
  static bool IsSupport() { return true; }
  static bool IsAndroidInit() { return _isAndroidInit; }
  static void ResetForTests() { _isAndroidInit = false; }

 private:
  static void Vibrate(int intensity);
  static inline bool _isAndroidInit = false;
};

}  // namespace zarn
