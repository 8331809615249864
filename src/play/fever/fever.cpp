#include "play/fever/fever.h"

#include "engine/core/component_registry.h"

namespace zarn {
ZARN_REGISTER_COMPONENT(Fever);
}
