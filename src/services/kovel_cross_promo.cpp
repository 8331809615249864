#include "services/kovel_cross_promo.h"

#include "engine/core/component_registry.h"

namespace zarn {
ZARN_REGISTER_COMPONENT(KovelCrossPromo);
}
