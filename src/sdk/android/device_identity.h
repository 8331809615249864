// What the platform tells about this build and device: whether the build is a developer build, and
// the device's model for support mails (the runner sets it from the platform at start).
// Desktop stand-ins: a developer build is one configured with ZARN_DEVELOPER_BUILD (on by default
// for Debug, hence the dev preset), overridden at run time by the environment variable
// ZARN_DEVELOPER_BUILD=0/1; the advertising identifier is the environment variable
// ZARN_ADVERTISING_ID (unset: the request fails with an error text, as without play services).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zarn::sdk {

class DeviceIdentity {
 public:
  using AdIdCallback = std::function<void(const std::string& advertisingId, const std::string& error)>;

  static bool IsDeveloperBuild();
  /// "unknown" until the platform has told it.
  static const std::string& DeviceModel();
  static void SetDeviceModel(std::string model);
  /// Answers on the main thread in a later frame.
  static void RequestAdvertisingIdentifier(AdIdCallback callback);

  /// Tests and tools: replace the build flag and the identifier (nullopt: back to the defaults).
  static void SetDeveloperBuildForTests(std::optional<bool> developer);
  static void SetAdvertisingIdForTests(std::optional<std::string> id, std::string error = {});
};

}  // namespace zarn::sdk
