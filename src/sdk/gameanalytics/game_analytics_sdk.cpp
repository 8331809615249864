/*
 * Guards a one-time start with a process-wide flag: the first Initialize logs the event, repeats
 * only warn, and Reset allows another start.
 */
#include "sdk/gameanalytics/game_analytics_sdk.h"

#include "engine/log/log.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
bool g_initialized = false;
}

void GameAnalyticsSdk::Initialize() {
  if (g_initialized) {
    Log::Warning("GameAnalyticsSdk", "Already initialised");
    return;
  }
  g_initialized = true;
  ServiceLog::Append("gameanalytics", "initialize");
}

bool GameAnalyticsSdk::IsInitialized() { return g_initialized; }

void GameAnalyticsSdk::Reset() { g_initialized = false; }

}  // namespace zarn::sdk
