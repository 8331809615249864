#include "sdk/android/device_identity.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/main_thread.h"

#ifndef ZARN_DEVELOPER_BUILD
#define ZARN_DEVELOPER_BUILD 0
#endif

namespace zarn::sdk {
namespace {
struct State {
  std::optional<bool> developer;
  std::optional<std::string> adId;
  std::string adIdError;
  std::string model = "unknown";
};
State& S() {
  static State s;
  return s;
}
}  // namespace

bool DeviceIdentity::IsDeveloperBuild() {
  if (S().developer) return *S().developer;
  if (const char* env = std::getenv("ZARN_DEVELOPER_BUILD"); env && *env) return std::strcmp(env, "0") != 0;
  return ZARN_DEVELOPER_BUILD != 0;
}

const std::string& DeviceIdentity::DeviceModel() { return S().model; }

void DeviceIdentity::SetDeviceModel(std::string model) {
  if (!model.empty()) S().model = std::move(model);
}

void DeviceIdentity::RequestAdvertisingIdentifier(AdIdCallback callback) {
  std::string id, error;
  if (S().adId) {
    id = *S().adId;
    error = S().adIdError;
  } else if (const char* env = std::getenv("ZARN_ADVERTISING_ID"); env) {
    id = env;
  } else {
    error = "advertising identifier not available";
  }
  MainThread::Post([callback = std::move(callback), id, error] { callback(id, error); });
}

void DeviceIdentity::SetDeveloperBuildForTests(std::optional<bool> developer) { S().developer = developer; }

void DeviceIdentity::SetAdvertisingIdForTests(std::optional<std::string> id, std::string error) {
  S().adId = std::move(id);
  S().adIdError = std::move(error);
}

}  // namespace zarn::sdk
