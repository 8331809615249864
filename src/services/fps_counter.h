// Samples the frame rate of a level. This version keeps the running mean; the monitor's reports and
// its quality switch plug in behind the same operations.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class FpsCounter : public Component {
  ZARN_COMPONENT(FpsCounter)
 public:
  void Update() override;
  void CollectAverageFps();
  void SendFpsCounts();
  float AverageFps() const { return _frames > 0 ? _frames / _seconds : 0; }

 private:
  bool _collecting = false;
  int _frames = 0;
  float _seconds = 0;
};

}  // namespace zarn
