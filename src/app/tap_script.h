// Synthetic touches at set game times (the harness's --tap-at, the browser's ?tapAt=): finger 0 goes
// down at its time and lifts 0.1 s later. Fed once a frame with the game time at the frame's start.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace zarn {

class TapScript {
 public:
  static constexpr double kFrame = 1.0 / 60;

  TapScript(std::vector<double> times, Vec2 at) : _times(std::move(times)), _at(at) {}
  void Feed(InputSystem& input, double now) {
    for (double t : _times) {
      if (now >= t && now - t < kFrame / 2 + 1e-9) input.FingerDown(0, _at);
      if (now >= t + 0.1 && now - t - 0.1 < kFrame / 2 + 1e-9) input.FingerUp(0, _at);
    }
  }

 private:
  std::vector<double> _times;
  Vec2 _at;
};

}  // namespace zarn
