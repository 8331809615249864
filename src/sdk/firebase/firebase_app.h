// The Firebase stand-in's app object: the dependency check that every Firebase service waits for.
// The answer arrives on the main thread in a later frame; tests can make it fail.
#pragma once

#include <functional>
#include <string>

namespace zarn::sdk {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailableUpdating
};

const char* DependencyStatusName(DependencyStatus status);

struct FirebaseScript {
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  double checkLatency = 0.2;  ///< seconds until the dependency check answers
};

class FirebaseApp {
 public:
  static FirebaseScript& Script();
  /// Checks (and pretends to fix) the services' dependencies; `done` gets the status.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
};

}  // namespace zarn::sdk
