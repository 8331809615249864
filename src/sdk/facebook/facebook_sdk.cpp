/*
 * Imitates an SDK that starts asynchronously: Init posts a delayed completion to the main thread,
 * and events reach ServiceLog only once that completion has run. The script, the flags and an
 * epoch number share one static state. Reset raises the epoch, so a completion posted before it
 * sees a different number and does nothing.
 */
#include "sdk/facebook/facebook_sdk.h"

#include "engine/log/log.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
struct State {
  FacebookSdk::Script script;
  bool initialized = false;
  bool initializing = false;
  uint64_t epoch = 0;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

FacebookSdk::Script& FacebookSdk::Scripted() { return S().script; }

void FacebookSdk::Init(std::function<void()> onInitComplete) {
  if (S().initialized) {
    // Posted rather than called here, so the callback takes the same route as after a first start.
    if (onInitComplete) MainThread::Post(std::move(onInitComplete));
    return;
  }
  S().initializing = true;
  ServiceLog::Append("facebook", "init");
  uint64_t epoch = S().epoch;
  MainThread::Post(
      [epoch, onInitComplete = std::move(onInitComplete)] {
        if (epoch != S().epoch) return;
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
  // Written after the copy, so it replaces a caller's parameter of the same name.
  if (valueToSum) params["_valueToSum"] = *valueToSum;
  ServiceLog::Append("facebook", name, std::move(params));
}

void FacebookSdk::Reset() {
  // Carried over the wipe: back at 0, the state would match a completion still queued from epoch
  // 0.
  uint64_t epoch = S().epoch + 1;
  S() = State();
  S().epoch = epoch;
}

}  // namespace zarn::sdk
