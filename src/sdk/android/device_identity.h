// What the platform tells about this build and device: whether the build is a developer build, and
// the device's model for support mails (the runner sets it from the platform at start).
// Desktop stand-in: a developer build is one configured with ZARN_DEVELOPER_BUILD (on by default for
// Debug, hence the dev preset), overridden at run time by the environment variable
// ZARN_DEVELOPER_BUILD=0/1. The advertising identifier is AdvertisingId's (sdk/common).
#pragma once

#include <optional>
#include <string>

namespace zarn::sdk {

class DeviceIdentity {
 public:
  static bool IsDeveloperBuild();
  /// "unknown" until the platform has told it.
  static const std::string& DeviceModel();
  static void SetDeviceModel(std::string model);

  /// Tests and tools: replace the build flag (nullopt: back to the default).
  static void SetDeveloperBuildForTests(std::optional<bool> developer);
};

}  // namespace zarn::sdk
