#include "services/fps_counter.h"

#include "engine/core/component_registry.h"
#include "engine/core/time.h"
#include "services/game_context.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(FpsCounter);

void FpsCounter::Update() {
  if (!_collecting) return;
  ++_frames;
  _seconds += Time::UnscaledDeltaTime();
}

void FpsCounter::CollectAverageFps() {
  _collecting = true;
  _frames = 0;
  _seconds = 0;
}

void FpsCounter::SendFpsCounts() {
  _collecting = false;
  if (_seconds > 0) GameContext::ReportDevicePerformance(AverageFps() >= 40);
}

}  // namespace zarn
