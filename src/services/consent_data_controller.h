// Data consent. Present in the scene so the controller finds it; the consent question and its
// withdrawal plug in here.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class ConsentDataController : public Component {
  ZARN_COMPONENT(ConsentDataController)
};

}  // namespace zarn
