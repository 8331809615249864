/*
 * Connects the attribution client on start and on every resume, through one lazily fetched client
 * shared by all instances.
 */
#include "services/kovel_tenjin.h"

#include "engine/core/component_registry.h"
#include "sdk/build_settings.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelTenjin);

std::string KovelTenjin::Key{sdk::build::kAttributionApiKey};

namespace {
sdk::AttributionClient* g_tenjinInstance = nullptr;
}

sdk::AttributionClient& KovelTenjin::Instance() {
  // Key is read only here, so changing it later has no effect until ResetForTests clears the
  // pointer.
  if (!g_tenjinInstance) g_tenjinInstance = &sdk::AttributionClient::GetInstance(Key);
  return *g_tenjinInstance;
}

void KovelTenjin::ResetForTests() {
  g_tenjinInstance = nullptr;
  Key = std::string(sdk::build::kAttributionApiKey);
}

void KovelTenjin::Start() { Instance().Connect(); }

void KovelTenjin::OnApplicationPause(bool paused) {
  if (!paused) Instance().Connect();
}

}  // namespace zarn
