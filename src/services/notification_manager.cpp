/*
 * Schedules reminders when the game loses focus and clears them when focus returns.
 * OnApplicationFocus acts at once if the manager is initialised, otherwise it notes the change for
 * Start to carry out. Each reminder takes its text from a template, its time from
 * CalculateDateAfterDay, and goes to the manager through SendNotification.
 */
#include "services/notification_manager.h"

#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "sdk/android/java_bridge.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(NotificationManager);

// Copies the text between markers and puts the replacement where each marker stood. The search
// resumes after the marker in the source text, so a replacement is never scanned itself. Without
// emoji, "cubes #emoji" becomes "cubes " with its trailing space.
std::string NotificationTemplates::GetText(const std::string& text, bool emoji) const {
  static const std::string kMarker = "#emoji";
  const std::string& replacement = emoji && !Emoji.empty() ? Emoji : std::string();
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(kMarker, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += replacement;
    pos = hit + kMarker.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

void NotificationTemplates::VisitFields(FieldVisitor& v) {
  Visit(v, "Title", Title);
  Visit(v, "Body", Body);
  Visit(v, "Emoji", Emoji);
}

std::vector<NotificationTemplates> NotificationManager::DefaultTemplates() {
  return {
      {"Zarn Ball", "Need a Break? Collect some cubes #emoji", "\xF0\x9F\x91\x8B"},            // waving hand
      {"Ready for a challenge #emoji", "Lots of cubes waiting for you!", "\xF0\x9F\x98\x8E"},  // sunglasses
      {"Long time no see!", "Check out the new things to collect! #emoji", "\xF0\x9F\x94\xA5"},  // fire
  };
}

void NotificationManager::VisitFields(FieldVisitor& v) {
  Visit(v, "templates", templates);
  Visit(v, "manager", manager);
}

void NotificationManager::Awake() {
  // True from API level 26 (Android 8.0) on.
  _emoji = sdk::JavaBridge::GetStaticInt("android.os.Build$VERSION", "SDK_INT", 0) > 25;
}

void NotificationManager::Start() {
  Initialize();
  // Must follow Initialize, since the postponed work needs the manager ready.
  if (_waitingForInitialize) {
    _waitingForInitialize = false;
    if (_resets)
      ResetAllNotifications();
    else
      SetReminderNotifications();
  }
}

bool NotificationManager::ManagerInitialized() const {
  auto* m = manager.Get();
  return m && m->Initialized();
}

void NotificationManager::OnApplicationFocus(bool focusStatus) {
  if (ManagerInitialized()) {
    if (focusStatus)
      ResetAllNotifications();
    else
      SetReminderNotifications();
    return;
  }
  _waitingForInitialize = true;
  // Only the latest change is kept: losing and regaining focus before Start leaves a single reset
  // to do.
  _resets = focusStatus;
}

void NotificationManager::Initialize() {
  auto* m = manager.Get();
  if (!m) {
    Log::Error("NotificationManager", "No notifications manager set; reminders are off");
    return;
  }
  sdk::NotificationChannel channel;
  channel.id = ReminderChannelId;
  channel.name = "Reminder Channel";
  channel.description = "Reminder notifications";
  channel.showsBadge = true;
  channel.enableLights = false;
  channel.enableVibration = true;
  channel.importance = sdk::NotificationImportance::Default;
  channel.sound = false;
  m->Initialize({channel});
}

void NotificationManager::SetReminderNotifications() {
  Log::Info("[NotificationManager] SetReminderNotifications");
  // Also protects the index below, where size() - 1 would wrap around on an empty list.
  if (templates.empty()) return;
  for (size_t k = 0; k < std::size(ReminderDays); ++k) {
    const int d = ReminderDays[k];
    // Later reminders reuse the last template: with the three defaults, the six days use templates
    // 0, 1, 2, 2, 2, 2.
    const auto& t = templates[std::min(k, templates.size() - 1)];
    // The id follows from the day, giving 1001, 1003, 1007, 1014, 1028 and 1035, so the six never
    // collide.
    SendNotification(1000 + d, t.GetText(t.Title, _emoji), t.GetText(t.Body, _emoji),
                     CalculateDateAfterDay(d), std::nullopt, false, ReminderChannelId, "", "");
  }
}

void NotificationManager::ResetAllNotifications() {
  Log::Info("[NotificationManager] ResetAllNotifications");
  auto* m = manager.Get();
  if (!m) return;
  // Cancelling removes reminders still to come, dismissing removes those already displayed; both
  // are needed for a full reset.
  m->CancelAllNotifications();
  m->DismissAllNotifications();
}

// Late times move to the next morning and early ones to the same morning: 23:30 on Monday becomes
// Tuesday at 9, 02:15 on Tuesday becomes Tuesday at 9, and 22:59 is left alone.
sdk::LocalDateTime NotificationManager::CivilDeliveryTime(sdk::LocalDateTime t) {
  if (t.hour >= 23) return t.AddDays(1).AtHour(9);
  if (t.hour <= 8) return t.AtHour(9);
  return t;
}

sdk::LocalDateTime NotificationManager::CalculateDateAfterDay(int dayAfter) {
  // Days are added before the hour rule, so leaving at 23:30 puts the one-day reminder on the
  // morning two dates later.
  return CivilDeliveryTime(sdk::LocalClock::Now().AddDays(dayAfter));
}

void NotificationManager::SendNotification(int id, const std::string& title, const std::string& body,
                                           sdk::LocalDateTime deliveryTime, std::optional<int> badgeNumber,
                                           bool reschedule, const std::string& channelId,
                                           const std::string& smallIcon, const std::string& largeIcon) {
  auto* m = manager.Get();
  if (!m) return;
  std::optional<sdk::LocalNotification> n = m->CreateNotification();
  if (!n) return;
  n->title = title;
  n->body = body;
  // Empty channel and icon names fall back to defaults, which is why the reminders can pass "" for
  // both icons.
  n->group = channelId.empty() ? ReminderChannelId : channelId;
  n->deliveryTime = deliveryTime;
  n->smallIcon = smallIcon.empty() ? "iconsmall" : smallIcon;
  n->largeIcon = largeIcon.empty() ? "iconlarge" : largeIcon;
  n->id = id;
  if (badgeNumber) n->badgeNumber = badgeNumber;
  // The reschedule flag belongs to the pending notification, so it can be set only after
  // scheduling has returned one.
  if (sdk::PendingNotification* pending = m->ScheduleNotification(*n)) pending->reschedule = reschedule;
}

}  // namespace zarn
