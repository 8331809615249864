/*
 * Checks the arguments, reads the notifications file of the given folder, then prints its channels
 * followed by its notifications and a total. Exit code 2 means bad arguments, 1 a file that could
 * not be examined or read, and 0 a printed list or a folder without the file.
 */
#include "sdk/notifications/notifications_cli.h"

#include <filesystem>
#include <string>

#include "sdk/notifications/local_notifications.h"

namespace zarn::sdk {

int NotificationsCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::string command, dataDir;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) {
      // Steps over the value. A trailing --data-dir without one fails the test above and is
      // handled as a plain argument, ending in exit code 2.
      dataDir = argv[++i];
    } else if (command.empty()) {
      command = a;
    } else {
      err << "notifications: unexpected argument '" << a << "'\n";
      return 2;
    }
  }
  if (command != "list" || dataDir.empty()) {
    err << "usage: notifications list --data-dir DIR\n";
    return 2;
  }
  std::string path = (std::filesystem::path(dataDir) / LocalNotificationsManager::kFileName).string();
  std::error_code ec;
  // With the error_code form a failed lookup is reported below instead of thrown; a file that is
  // simply absent leaves `ec` clear.
  const bool exists = std::filesystem::exists(path, ec);
  if (ec) {
    err << "notifications: cannot look at " << path << ": " << ec.message() << "\n";
    return 1;
  }
  if (!exists) {
    out << "no notifications file in " << dataDir << "\n";
    return 0;
  }
  std::vector<NotificationChannel> channels;
  std::vector<PendingNotification> list;
  std::string error;
  if (!LocalNotificationsManager::ReadFile(path, channels, list, error)) {
    err << path << ": " << error << "\n";
    return 1;
  }
  for (const auto& c : channels) out << "channel " << c.id << " \"" << c.name << "\"\n";
  // Read once, so every row is judged against the same moment.
  const LocalDateTime now = LocalClock::Now();
  for (const auto& p : list) {
    const auto& n = p.notification;
    // The file is written when the game changes it; a reminder whose time has come since is shown.
    NotificationState state = p.state == NotificationState::Scheduled && n.deliveryTime <= now
                                  ? NotificationState::Delivered
                                  : p.state;
    out << n.id << "  " << NotificationStateName(state) << "  " << n.deliveryTime.ToText() << "  [" << n.group
        << "]  " << n.title << " | " << n.body << "\n";
  }
  out << list.size() << " notification(s)\n";
  return 0;
}

}  // namespace zarn::sdk
