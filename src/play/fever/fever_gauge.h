// What fever draws its gauge on. The HUD sits above play, so a gauge view implements this and
// hands itself to the hole's Fever; with none attached fever still runs and only its Fill() shows.
#pragma once

namespace zarn {

class IFeverGauge {
 public:
  virtual ~IFeverGauge() = default;
  /// Progress towards the next fever, 0 ... 1 (slightly below 0 after the last drain step).
  virtual void SetFill(float fill) = 0;
};

}  // namespace zarn
