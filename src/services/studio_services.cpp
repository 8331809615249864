/*
 * Runs PrepareBoot, then creates one node per service and returns the task from KovelFirebase's
 * Init, the only one of the three that gives the caller something to wait for.
 */
#include "services/studio_services.h"

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "sdk/firebase/crash_log.h"
#include "sdk/firebase/remote_config.h"
#include "services/analytics.h"
#include "services/kovel_firebase.h"
#include "services/kovel_tenjin.h"

namespace zarn {

void StudioServices::PrepareBoot() {
  sdk::CrashReportLog::AttachToEngineLog();
  sdk::RemoteConfig::SetDefaults({{"ab", "[]"}, {"cross_promo", "[]"}});
}

ServiceTaskPtr StudioServices::Start() {
  // Comes first so the defaults are in place before Init.
  PrepareBoot();
  Engine& engine = Engine::Get();
  engine.CreateNode("Analytics")->AddComponent<Analytics>();
  engine.CreateNode("Tenjin")->AddComponent<KovelTenjin>();
  return engine.CreateNode("KovelFirebase")->AddComponent<KovelFirebase>()->Init();
}

}  // namespace zarn
