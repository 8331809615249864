#include "services/kovel_tenjin.h"

#include "engine/core/component_registry.h"
#include "sdk/build_settings.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelTenjin);

std::string KovelTenjin::Key{sdk::build::kAttributionApiKey};

// The client is the device's, one per key: the stand-in keeps it, created on first use.
sdk::AttributionClient& KovelTenjin::Instance() { return sdk::AttributionClient::GetInstance(Key); }

void KovelTenjin::Start() { Instance().Connect(); }

void KovelTenjin::OnApplicationPause(bool paused) {
  if (!paused) Instance().Connect();
}

}  // namespace zarn
