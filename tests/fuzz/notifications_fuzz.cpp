// Fuzz target for the local-notifications file: any bytes are refused with a reason or read into
// channels and notifications, never a crash, and never a reason given for a file that was read.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log/log.h"
#include "sdk/notifications/local_notifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    zarn::Log::SetStderrEnabled(false);
    return (std::filesystem::temp_directory_path() /
            ("zarn_notifications_fuzz_" + std::to_string(::getpid())))
        .string();
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  std::vector<zarn::sdk::NotificationChannel> channels;
  std::vector<zarn::sdk::PendingNotification> list;
  std::string error;
  const bool ok = zarn::sdk::LocalNotificationsManager::ReadFile(path, channels, list, error);
  if (ok == !error.empty()) std::abort();
  return 0;
}
