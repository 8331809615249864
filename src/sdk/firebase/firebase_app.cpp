/*
 * Answers the dependency check with a scripted status after a scripted delay, through the
 * main-thread queue. The script and an epoch number share one static state, and raising the epoch
 * in Reset silences answers still on their way.
 */
#include "sdk/firebase/firebase_app.h"

#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
struct State {
  FirebaseScript script;
  uint64_t epoch = 0;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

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
  // Read at the call, so a script changed before the answer arrives affects the next check, not
  // this one.
  DependencyStatus status = S().script.dependencyStatus;
  uint64_t epoch = S().epoch;
  ServiceLog::Append("firebase", "check_dependencies", {{"status", DependencyStatusName(status)}});
  MainThread::Post(
      [epoch, status, done = std::move(done)] {
        if (epoch == S().epoch && done) done(status);
      },
      S().script.checkLatency);
}

void FirebaseApp::Reset() {
  // Counting goes on across the wipe; restarting at 0 would let an answer from epoch 0 through.
  uint64_t epoch = S().epoch + 1;
  S() = State();
  S().epoch = epoch;
}

}  // namespace zarn::sdk
