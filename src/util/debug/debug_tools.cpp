/*
 * Decides at startup whether this device gets the on-screen console, and creates it. Init starts
 * log capture first, so the console can replay lines logged before it existed. A developer build
 * gets the console at once; another build waits for the advertising identifier and compares it
 * with the list.
 */
#include "util/debug/debug_tools.h"

#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/log/log.h"
#include "sdk/android/device_identity.h"
#include "sdk/build_settings.h"
#include "sdk/common/advertising_id.h"
#include "util/debug/debug_logs.h"

namespace zarn {

const std::array<std::string_view, 5>& DebugTools::AllowedIds() {
  return sdk::build::kTestDeviceAdvertisingIds;
}

bool DebugTools::IsAllowedId(std::string_view advertisingId) {
  for (std::string_view id : AllowedIds())
    if (id == advertisingId) return true;
  return false;
}

void DebugTools::Init() {
  DebugLogs::Instance();  // capture from here on
  if (sdk::DeviceIdentity::IsDeveloperBuild()) {
    AddDeviceConsole();
    Log::D("DebugTools", "This is developer build. Adding debug tools.");
    return;
  }
  // The answer arrives through a callback, so nothing after this call may assume the console
  // exists. An error or a missing identifier leaves the device without one.
  sdk::AdvertisingId::RequestAsync([](const std::string& id, bool, const std::string& error) {
    if (!error.empty() || id.empty()) {
      Log::D("DebugTools", "Error getting adId: " + error);
      return;
    }
    if (!IsAllowedId(id)) return;
    AddDeviceConsole();
    Log::D("DebugTools", "Recognized adId, adding debug tools. " + id);
  });
}

Node* DebugTools::AddDeviceConsole() {
  auto tmpl = Resources::Load<Template>("DeviceConsole_Dark");
  if (!tmpl) {
    Log::Error("DebugTools", "Cannot load the console resource DeviceConsole_Dark");
    return nullptr;
  }
  Node* console = Instantiate(*tmpl);
  Log::Info("Added Device Console");
  return console;
}

}  // namespace zarn
