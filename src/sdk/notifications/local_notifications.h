// The local-notifications stand-in: a notifications manager on named channels that creates,
// schedules, cancels and dismisses notifications. The platform's list of notifications is a JSON
// file in the data folder ("notifications.json"): every scheduled notification with its state
// (scheduled; delivered once its time has passed; cancelled; dismissed), so a developer can see
// what the phone would show and when (`zarn notifications list --data-dir DIR`).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "sdk/common/local_time.h"

namespace zarn::sdk {

enum class NotificationImportance { Low, Default, High };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  bool showsBadge = true;
  bool enableLights = false;
  bool enableVibration = true;
  NotificationImportance importance = NotificationImportance::Default;
  bool sound = true;
};

struct LocalNotification {
  int id = 0;
  std::string title;
  std::string body;
  std::string group;  ///< the channel it is posted on
  LocalDateTime deliveryTime;
  std::string smallIcon;
  std::string largeIcon;
  std::optional<int> badgeNumber;
};

enum class NotificationState { Scheduled, Delivered, Cancelled, Dismissed };
const char* NotificationStateName(NotificationState state);

struct PendingNotification {
  LocalNotification notification;
  bool reschedule = false;  ///< re-post after a device restart
  NotificationState state = NotificationState::Scheduled;
};

class LocalNotificationsManager : public Component {
  ZARN_COMPONENT(LocalNotificationsManager)
 public:
  static constexpr const char* kFileName = "notifications.json";

  void Initialize(std::vector<NotificationChannel> channels);
  bool Initialized() const { return _initialized; }
  const std::vector<NotificationChannel>& Channels() const { return _channels; }
  /// A blank notification to fill in; none before Initialize.
  std::optional<LocalNotification> CreateNotification() const;
  /// Schedules (replacing a notification with the same id); the entry stays valid until the next
  /// schedule, cancel or dismiss. Null when not initialised or the channel is unknown.
  PendingNotification* ScheduleNotification(const LocalNotification& notification);
  /// Cancels every notification not yet delivered.
  void CancelAllNotifications();
  /// Removes every delivered notification from the notification shade.
  void DismissAllNotifications();
  /// Scheduled entries whose time has passed become delivered; then the list is written.
  void Save();
  const std::vector<PendingNotification>& Notifications() const { return _notifications; }

  /// Reads a notifications file; false (with the reason in `error`) when unreadable.
  static bool ReadFile(const std::string& path, std::vector<NotificationChannel>& channels,
                       std::vector<PendingNotification>& notifications, std::string& error);

 private:
  void Load();
  void UpdateDelivered();

  std::vector<NotificationChannel> _channels;
  std::vector<PendingNotification> _notifications;
  bool _initialized = false;
};

}  // namespace zarn::sdk
