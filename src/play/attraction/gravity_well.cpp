#include "play/attraction/gravity_well.h"

#include "engine/core/component_registry.h"

namespace zarn {
ZARN_REGISTER_COMPONENT(GravityWell);
}
