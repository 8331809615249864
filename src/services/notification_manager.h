// Reminder notifications: when the player leaves the game, six reminders are scheduled for 1, 3,
// 7, 14, 28 and 35 days later at a civil hour (never 23:00-08:59); when the player comes back,
// every scheduled and displayed reminder is removed. A focus change that arrives before the
// notifications manager is initialised is remembered and carried out once it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "sdk/common/local_time.h"
#include "sdk/notifications/local_notifications.h"

namespace zarn {

struct NotificationTemplates {
  std::string Title;
  std::string Body;
  std::string Emoji;

  std::string GetTitle(bool emoji) const { return GetText(Title, emoji); }
  std::string GetBody(bool emoji) const { return GetText(Body, emoji); }
  /// Every "#emoji" becomes Emoji when `emoji` is true and Emoji is not empty, else nothing.
  std::string GetText(const std::string& text, bool emoji) const;
  void VisitFields(FieldVisitor& v);
};

class NotificationManager : public Component {
  ZARN_COMPONENT(NotificationManager)
 public:
  static constexpr const char* ReminderChannelId = "reminder_channel";
  static constexpr int ReminderDays[6] = {1, 3, 7, 14, 28, 35};

  std::vector<NotificationTemplates> templates = DefaultTemplates();
  Ref<sdk::LocalNotificationsManager> manager;

  static std::vector<NotificationTemplates> DefaultTemplates();

  void Awake() override;
  void Start() override;
  void OnApplicationFocus(bool focusStatus) override;
  void VisitFields(FieldVisitor& v) override;

  void Initialize();
  void SetReminderNotifications();
  void ResetAllNotifications();
  static sdk::LocalDateTime CalculateDateAfterDay(int dayAfter);
  /// The delivery-time rule applied to `t` (a time `dayAfter` days from now).
  static sdk::LocalDateTime CivilDeliveryTime(sdk::LocalDateTime t);
  void SendNotification(int id, const std::string& title, const std::string& body,
                        sdk::LocalDateTime deliveryTime, std::optional<int> badgeNumber, bool reschedule,
                        const std::string& channelId, const std::string& smallIcon,
                        const std::string& largeIcon);

  bool EmojiAllowed() const { return _emoji; }
  bool WaitingForInitialize() const { return _waitingForInitialize; }

 private:
  bool ManagerInitialized() const;

  bool _waitingForInitialize = false;
  bool _resets = false;
  bool _emoji = false;
};

}  // namespace zarn
