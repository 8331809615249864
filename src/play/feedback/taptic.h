// Haptic feedback entry points; they reach the device through the native bridge when vibration is on.
#pragma once

namespace zarn {

struct TapticHandler {
  static void Died();
};

struct TapticManager {
  static void Selection();
};

}  // namespace zarn
