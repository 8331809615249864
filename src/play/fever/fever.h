// Fever: swallowed objects fill a gauge; a full gauge widens the hole and protects the ball for a
// while. This version keeps the gauge closed (no fever yet); it exposes what the hole and the game
// controller ask of it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class Fever : public Component {
  ZARN_COMPONENT(Fever)
 public:
  bool IsInFever() const { return _inFever; }
  void Reset() { _inFever = false; }
  void StopFever() { _inFever = false; }
  void OnObjectDestroyed(Vec3 /*scale*/) { ++_swallowed; }
  int SwallowedCount() const { return _swallowed; }

 private:
  bool _inFever = false;
  int _swallowed = 0;
};

}  // namespace zarn
