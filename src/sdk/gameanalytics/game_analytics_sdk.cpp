/*
 * Records the first GameAnalytics initialisation of each engine in ServiceLog; a repeated call
 * only warns, so the log holds one "initialize" entry per engine.
 */
#include "sdk/gameanalytics/game_analytics_sdk.h"

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
struct State {
  bool initialized = false;
};
bool& Initialized() { return Engine::Get().State<State>().initialized; }
}  // namespace

void GameAnalyticsSdk::Initialize() {
  if (Initialized()) {
    Log::Warning("GameAnalyticsSdk", "Already initialised");
    return;
  }
  Initialized() = true;
  ServiceLog::Append("gameanalytics", "initialize");
}

bool GameAnalyticsSdk::IsInitialized() { return Initialized(); }

}  // namespace zarn::sdk
