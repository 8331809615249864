// The frame-rate monitor: from a level's start it counts frames and, once a second of real time,
// keeps one sample (frames / seconds). Samples carry over deaths and continues; only a win
// evaluates them (mean >= CriticalFps tells the game the device keeps up, which switches the
// second light) and clears them. Real time, so the death slow motion does not count.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace zarn {

class FpsCounter : public Component {
  ZARN_COMPONENT(FpsCounter)
 public:
  static constexpr int CriticalFps = 40;

  void Update() override;
  void CollectAverageFps();
  void SendFpsCounts();
  const std::vector<int>& Samples() const { return _fpsCounts; }
  /// The verdict of the last evaluation, in the report: mean of its samples; -1 before any.
  float LastMean() const { return _lastMean; }

 private:
  void TakeSample();

  float _frameCountAvg = 0;
  double _lastSampleTime = 0;
  std::vector<int> _fpsCounts = std::vector<int>();
  RoutineHandle _collectFpsRoutine;
  float _lastMean = -1;
};

}  // namespace zarn
