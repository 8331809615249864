/*
 * Counts frames in Update, turns the count into one sample per routine tick, and reduces the
 * samples to a mean that is reported through GameContext. CollectAverageFps starts the sampling
 * and SendFpsCounts ends it.
 */
#include "services/fps_counter.h"

#include <cmath>
#include <numeric>

#include "engine/core/component_registry.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "services/game_context.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(FpsCounter);

void FpsCounter::Update() { _frameCountAvg += 1; }

void FpsCounter::CollectAverageFps() {
  _fpsCounts.reserve(64);
  _lastSampleTime = Time::UnscaledTime();
  _frameCountAvg = 0;
  // Two running routines would share one frame counter and each reset it under the other, so the
  // old one is stopped first.
  if (_collectFpsRoutine) StopRoutine(_collectFpsRoutine);
  _collectFpsRoutine = KovelCoroutine::RunRepeatedRealtime(this, 1, 1, [this] { TakeSample(); });
}

void FpsCounter::TakeSample() {
  const double now = Time::UnscaledTime();
  const double elapsed = now - _lastSampleTime;
  // Divides by the measured time, not an assumed second: 61 frames in 1.02 s give 59. A zero
  // interval yields 0, which is not stored.
  const int fps = elapsed > 0 ? static_cast<int>(std::floor(_frameCountAvg / elapsed)) : 0;
  _lastSampleTime = now;
  _frameCountAvg = 0;
  if (fps > 0) _fpsCounts.push_back(fps);
}

void FpsCounter::SendFpsCounts() {
  if (_collectFpsRoutine) StopRoutine(_collectFpsRoutine);
  _collectFpsRoutine = {};
  // Without samples there is no division by zero, no report, and the previous mean stays.
  if (_fpsCounts.empty()) return;
  const float mean = static_cast<float>(std::accumulate(_fpsCounts.begin(), _fpsCounts.end(), 0LL)) /
                     static_cast<float>(_fpsCounts.size());
  _lastMean = mean;
  Log::Info("FpsCounter", "mean " + std::to_string(mean) + " fps over " + std::to_string(_fpsCounts.size()) +
                              " s, " + (mean >= CriticalFps ? "high" : "low") + " performance");
  GameContext::ReportDevicePerformance(mean >= CriticalFps);
  _fpsCounts.clear();
}

}  // namespace zarn
