// Tween helpers of the game's own: Wait is an empty tween of a given length, appended to sequences
// as a pause.
#pragma once

#include "engine/tween/tween.h"

namespace zarn {

struct TweenExtensions {
  /// A linear tween of `delaySec` seconds of a private float from 0 to 1, with no visible effect.
  /// A negative or non-finite length is logged and taken as 0.
  static Tween Wait(float delaySec);
};

}  // namespace zarn
