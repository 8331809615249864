#include "services/consent_data_controller.h"

#include "engine/core/component_registry.h"

namespace zarn {
ZARN_REGISTER_COMPONENT(ConsentDataController);
}
