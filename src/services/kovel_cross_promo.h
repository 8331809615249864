// Cross promotion of the studio's other games. Present in the scene so the controller finds it; the
// promoted video and its store link plug in here.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class KovelCrossPromo : public Component {
  ZARN_COMPONENT(KovelCrossPromo)
};

}  // namespace zarn
