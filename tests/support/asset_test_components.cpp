/*
 * Registers the asset tests' components, so that the engine's component registry knows them.
 */
#include "support/asset_test_components.h"

#include "engine/core/component_registry.h"

namespace zarn::assets_test {
ZARN_REGISTER_COMPONENT(AssetProbe);
ZARN_REGISTER_COMPONENT(AssetWatcher);
ZARN_REGISTER_COMPONENT(AssetUser);
}  // namespace zarn::assets_test
