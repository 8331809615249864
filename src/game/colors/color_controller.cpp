#include "game/colors/color_controller.h"

#include "engine/core/component_registry.h"

namespace zarn {
ZARN_REGISTER_COMPONENT(ColorController);
}
