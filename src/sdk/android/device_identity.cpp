#include "sdk/android/device_identity.h"

#include <cstdlib>
#include <cstring>

#ifndef ZARN_DEVELOPER_BUILD
#define ZARN_DEVELOPER_BUILD 0
#endif

namespace zarn::sdk {
namespace {
struct State {
  std::optional<bool> developer;
  std::string model = "unknown";
};
State& S() {
  static State s;
  return s;
}
}  // namespace

bool DeviceIdentity::IsDeveloperBuild() {
  if (S().developer) return *S().developer;
  // An empty variable falls through to the compiled default. Any text other than exactly "0" means
  // yes, so "false" also counts as a developer build.
  if (const char* env = std::getenv("ZARN_DEVELOPER_BUILD"); env && *env) return std::strcmp(env, "0") != 0;
  return ZARN_DEVELOPER_BUILD != 0;
}

const std::string& DeviceIdentity::DeviceModel() { return S().model; }

void DeviceIdentity::SetDeviceModel(std::string model) {
  if (!model.empty()) S().model = std::move(model);
}

void DeviceIdentity::SetDeveloperBuildForTests(std::optional<bool> developer) { S().developer = developer; }

}  // namespace zarn::sdk
