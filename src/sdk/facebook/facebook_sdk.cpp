/*
 * Simulates Facebook's start-up and event intake with one state per engine. Init posts a delayed
 * completion to the main thread; until that has run, ActivateApp and LogAppEvent only warn and
 * drop the call. Afterwards both write to ServiceLog.
 */
#include "sdk/facebook/facebook_sdk.h"

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
struct State {
  FacebookSdk::Script script;
  bool initialized = false;
  bool initializing = false;
};
State& S() { return Engine::Get().State<State>(); }
}  // namespace

FacebookSdk::Script& FacebookSdk::Scripted() { return S().script; }

void FacebookSdk::Init(std::function<void()> onInitComplete) {
  if (S().initialized) {
    // Posted even though the answer is known, so a caller's callback does not run inside its own
    // Init call.
    if (onInitComplete) MainThread::Post(std::move(onInitComplete));
    return;
  }
  S().initializing = true;
  ServiceLog::Append("facebook", "init");
  MainThread::Post(
      [onInitComplete = std::move(onInitComplete)] {
        // Set before the callback runs, because the callback may itself activate the app or log
        // events.
        S().initialized = true;
        S().initializing = false;
        if (onInitComplete) onInitComplete();
      },
      S().script.initLatency);
}

bool FacebookSdk::IsInitialized() { return S().initialized; }

void FacebookSdk::ActivateApp() {
  if (!S().initialized) {
    Log::Warning("FacebookSdk", "ActivateApp before Init; ignored");
    return;
  }
  ServiceLog::Append("facebook", "activate_app");
}

void FacebookSdk::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                              const nlohmann::json& parameters) {
  if (!S().initialized) {
    Log::Warning("FacebookSdk", "LogAppEvent before Init; dropped: " + std::string(name));
    return;
  }
  nlohmann::json params = parameters.is_object() ? parameters : nlohmann::json::object();
  // Written last, so it replaces a caller's parameter of the same name.
  if (valueToSum) params["_valueToSum"] = *valueToSum;
  ServiceLog::Append("facebook", name, std::move(params));
}

}  // namespace zarn::sdk
