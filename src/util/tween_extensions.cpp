#include "util/tween_extensions.h"

#include <cmath>
#include <string>

#include "engine/log/log.h"
#include "engine/tween/tweens.h"

namespace zarn {

Tween TweenExtensions::Wait(float delaySec) {
  if (!std::isfinite(delaySec) || delaySec < 0) {
    Log::Error("TweenExtensions",
               "Wait(" + std::to_string(delaySec) + "): the pause must be >= 0 seconds; using 0");
    delaySec = 0;
  }
  // The float lives in the tween itself; nothing outside sees it move.
  return Tweens::Value(0, 1, delaySec, nullptr).SetEase(Ease::Linear);
}

}  // namespace zarn
