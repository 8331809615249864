// GravityWell: the hole's pull on loose objects. This version only tracks the fever switch; the pull
// itself plugs in here.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class GravityWell : public Component {
  ZARN_COMPONENT(GravityWell)
 public:
  void StartFever() { _fever = true; }
  void StopFever() { _fever = false; }
  bool InFever() const { return _fever; }

 private:
  bool _fever = false;
};

}  // namespace zarn
