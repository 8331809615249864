/*
 * Answers the Firebase dependency check from a per-engine script. The request is logged at once
 * and the answer is posted to the main thread after the scripted delay.
 */
#include "sdk/firebase/firebase_app.h"

#include "engine/core/engine.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
struct State {
  FirebaseScript script;
};
State& S() { return Engine::Get().State<State>(); }
}  // namespace

// The switch has no default, which lets a compiler warn about an enumerator without a case; a
// value outside the enumeration gives "Unknown".
const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
  }
  return "Unknown";
}

FirebaseScript& FirebaseApp::Script() { return S().script; }

void FirebaseApp::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  // Read at the time of the call and captured, so changing the script while an answer is pending
  // affects later checks only.
  DependencyStatus status = S().script.dependencyStatus;
  ServiceLog::Append("firebase", "check_dependencies", {{"status", DependencyStatusName(status)}});
  MainThread::Post(
      [status, done = std::move(done)] {
        if (done) done(status);
      },
      S().script.checkLatency);
}

}  // namespace zarn::sdk
