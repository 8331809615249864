/*
 * Keeps a list of local notifications in memory and mirrors it, with the channels, to a JSON file
 * in the data folder. Initialize loads that file and must run before anything can be scheduled.
 * Scheduling, cancelling and dismissing then end in Save, which marks due entries as delivered,
 * trims the history and rewrites the file. Delivery is no event of its own here: it is a state
 * worked out from the local clock whenever UpdateDelivered runs.
 */
#include "sdk/notifications/local_notifications.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {

ZARN_REGISTER_COMPONENT(LocalNotificationsManager);

namespace {

using nlohmann::json;
constexpr size_t kHistoryLimit = 60;  // cancelled and dismissed entries kept for the developer

// These words are part of the file format, and ImportanceFrom has to recognise them when the file
// is read back.
const char* ImportanceName(NotificationImportance i) {
  switch (i) {
    case NotificationImportance::Low:
      return "low";
    case NotificationImportance::Default:
      return "default";
    case NotificationImportance::High:
      return "high";
  }
  return "default";
}

// Unknown or missing text counts as default, so an odd importance does not fail the load, whereas
// an odd notification state does.
NotificationImportance ImportanceFrom(const std::string& s) {
  if (s == "low") return NotificationImportance::Low;
  if (s == "high") return NotificationImportance::High;
  return NotificationImportance::Default;
}

// Compares with the names NotificationStateName writes, so both directions share one spelling. A
// new state has to join this list too, or ReadFile will refuse a file that contains it.
std::optional<NotificationState> StateFrom(const std::string& s) {
  for (auto st : {NotificationState::Scheduled, NotificationState::Delivered, NotificationState::Cancelled,
                  NotificationState::Dismissed})
    if (s == NotificationStateName(st)) return st;
  return std::nullopt;
}

// The keys here and in ReadFile must stay the same. An unset badge is written as null, which
// ReadFile takes as unset again because null is not an integer.
json ToJson(const std::vector<NotificationChannel>& channels, const std::vector<PendingNotification>& list) {
  json doc = {{"channels", json::array()}, {"notifications", json::array()}};
  for (const auto& c : channels)
    doc["channels"].push_back({{"id", c.id},
                               {"name", c.name},
                               {"description", c.description},
                               {"shows_badge", c.showsBadge},
                               {"lights", c.enableLights},
                               {"vibration", c.enableVibration},
                               {"importance", ImportanceName(c.importance)},
                               {"sound", c.sound}});
  for (const auto& p : list) {
    const auto& n = p.notification;
    doc["notifications"].push_back({{"id", n.id},
                                    {"state", NotificationStateName(p.state)},
                                    {"delivery_time", n.deliveryTime.ToText()},
                                    {"channel", n.group},
                                    {"title", n.title},
                                    {"body", n.body},
                                    {"small_icon", n.smallIcon},
                                    {"large_icon", n.largeIcon},
                                    {"badge", n.badgeNumber ? json(*n.badgeNumber) : json(nullptr)},
                                    {"reschedule", p.reschedule}});
  }
  return doc;
}

}  // namespace

const char* NotificationStateName(NotificationState state) {
  switch (state) {
    case NotificationState::Scheduled:
      return "scheduled";
    case NotificationState::Delivered:
      return "delivered";
    case NotificationState::Cancelled:
      return "cancelled";
    case NotificationState::Dismissed:
      return "dismissed";
  }
  return "scheduled";
}

void LocalNotificationsManager::Initialize(std::vector<NotificationChannel> channels) {
  _channels = std::move(channels);
  // Load reads the file's channels into a local list and drops them, so the channels passed in are
  // the ones that count and the Save below writes them out.
  Load();
  _initialized = true;
  for (const auto& c : _channels)
    ServiceLog::Append("notifications", "channel", {{"id", c.id}, {"name", c.name}});
  Save();
}

std::optional<LocalNotification> LocalNotificationsManager::CreateNotification() const {
  if (!_initialized) return std::nullopt;
  return LocalNotification{};
}

PendingNotification* LocalNotificationsManager::ScheduleNotification(const LocalNotification& n) {
  if (!_initialized) {
    Log::Error("LocalNotifications", "Schedule before Initialize; ignored");
    return nullptr;
  }
  bool known = false;
  // A notification's group has to equal a channel's id; the channel's display name plays no part.
  for (const auto& c : _channels) known |= c.id == n.group;
  if (!known) {
    Log::Error("LocalNotifications",
               "Unknown channel '" + n.group + "'; notification " + std::to_string(n.id) + " ignored");
    return nullptr;
  }
  // Scheduling id 7 again removes the earlier entry 7 in whatever state it is, so a delivered or
  // cancelled one leaves the list as well.
  std::erase_if(_notifications, [&](const PendingNotification& p) { return p.notification.id == n.id; });
  _notifications.push_back(PendingNotification{n, false, NotificationState::Scheduled});
  ServiceLog::Append(
      "notifications", "schedule",
      {{"id", n.id}, {"title", n.title}, {"delivery_time", n.deliveryTime.ToText()}, {"channel", n.group}});
  Save();
  // Taken after Save, because trimming can shift the elements. The new entry is still the last
  // one: even if it was due at once it became delivered, and trimming removes only cancelled and
  // dismissed entries. The pointer leads into the vector, so it holds only until the list next
  // changes.
  return &_notifications.back();
}

void LocalNotificationsManager::CancelAllNotifications() {
  // An entry due at 10:00 may still be marked scheduled at 10:05. Updating first turns it into
  // delivered, so it is neither cancelled nor counted.
  UpdateDelivered();
  int count = 0;
  for (auto& p : _notifications)
    if (p.state == NotificationState::Scheduled) {
      p.state = NotificationState::Cancelled;
      ++count;
    }
  ServiceLog::Append("notifications", "cancel_all", {{"count", count}});
  Save();
}

void LocalNotificationsManager::DismissAllNotifications() {
  // Needed for the opposite reason to the one in CancelAllNotifications: a due entry still marked
  // scheduled would be passed over by the loop below.
  UpdateDelivered();
  int count = 0;
  for (auto& p : _notifications)
    if (p.state == NotificationState::Delivered) {
      p.state = NotificationState::Dismissed;
      ++count;
    }
  ServiceLog::Append("notifications", "dismiss_all", {{"count", count}});
  Save();
}

void LocalNotificationsManager::UpdateDelivered() {
  // Read once, so the whole list is judged against the same moment. An entry due at exactly this
  // time counts as delivered.
  LocalDateTime now = LocalClock::Now();
  for (auto& p : _notifications)
    if (p.state == NotificationState::Scheduled && p.notification.deliveryTime <= now)
      p.state = NotificationState::Delivered;
}

void LocalNotificationsManager::Save() {
  UpdateDelivered();
  // Keep every live entry and only the newest part of the history.
  size_t history = 0;
  // Walks from the newest end, so the first 60 history entries it meets stay; with 62 of them, the
  // two oldest go. Erasing at i shifts only entries already visited, and testing before the
  // decrement lets the unsigned index reach 0 and stop there.
  for (size_t i = _notifications.size(); i-- > 0;) {
    auto st = _notifications[i].state;
    bool old = st == NotificationState::Cancelled || st == NotificationState::Dismissed;
    if (old && ++history > kHistoryLimit)
      _notifications.erase(_notifications.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::string path = ServiceLog::DataFile(kFileName);
  // Without a data folder the list lives in memory only, though the update and the trimming above
  // still apply.
  if (path.empty()) return;
  if (!Files::WriteAtomic(path, ToJson(_channels, _notifications).dump(2) + "\n"))
    Log::Error("LocalNotifications", "Could not write " + path);
}

void LocalNotificationsManager::Load() {
  std::string path = ServiceLog::DataFile(kFileName);
  std::error_code ec;
  // A missing file is the normal first start and is no error.
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  std::vector<NotificationChannel> channels;
  std::string error;
  // ReadFile adds entries as it goes: if the third is malformed, two are already in the list,
  // which is why a failure clears it.
  if (!ReadFile(path, channels, _notifications, error)) {
    Log::Error("LocalNotifications", path + ": " + error + "; starting with no notifications");
    _notifications.clear();
  }
}

bool LocalNotificationsManager::ReadFile(const std::string& path, std::vector<NotificationChannel>& channels,
                                         std::vector<PendingNotification>& notifications,
                                         std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open the file";
    return false;
  }
  // Its entries are a few hundred bytes each; a file past the cap is not ours.
  constexpr size_t kMaxBytes = size_t{4} << 20;
  std::string bytes;
  char buffer[65536];
  // Reading stops at most one buffer past the cap, so a huge file is not loaded whole. The last
  // read usually comes up short, and gcount gives its true length: 70000 bytes arrive as 65536 and
  // 4464.
  while (in && bytes.size() <= kMaxBytes) {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets eof and fail, which is how the loop normally finishes, so only bad()
  // marks a real read error.
  if (in.bad()) {
    error = "cannot read the file";
    return false;
  }
  Json doc;
  std::string why;
  if (!ParseJson(bytes, path, doc, &why, {kMaxBytes})) {
    error = "not a JSON object (" + why + ")";
    return false;
  }
  if (!doc.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // A missing key and a value of the wrong type both give empty text, so optional fields cannot
  // fail the file.
  auto text = [](const Json& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto flag = [](const Json& o, const char* k, bool d) {
    auto it = o.find(k);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : d;
  };
  // Channels are read leniently: the array may be absent and entries that are not objects are
  // skipped. The notifications below are strict, and one malformed entry rejects the file.
  if (auto it = doc.find("channels"); it != doc.end() && it->is_array())
    for (const auto& c : *it) {
      if (!c.is_object()) continue;
      channels.push_back({text(c, "id"), text(c, "name"), text(c, "description"),
                          flag(c, "shows_badge", true), flag(c, "lights", false), flag(c, "vibration", true),
                          ImportanceFrom(text(c, "importance")), flag(c, "sound", true)});
    }
  auto list = doc.find("notifications");
  if (list == doc.end() || !list->is_array()) {
    error = "no 'notifications' array";
    return false;
  }
  for (const auto& e : *list) {
    // An entry that is not an object gets an end iterator and empty texts here, so it reaches the
    // single test below without a lookup on the wrong type.
    auto id = e.is_object() ? e.find("id") : e.end();
    auto when = LocalDateTime::FromText(e.is_object() ? text(e, "delivery_time") : "");
    auto state = StateFrom(e.is_object() ? text(e, "state") : "");
    // The order counts: id is dereferenced only after it is known to be found.
    if (!e.is_object() || id == e.end() || !id->is_number_integer() || !when || !state) {
      error = "a malformed notification entry: " + e.dump().substr(0, 120);
      return false;
    }
    PendingNotification p;
    p.notification.id = id->get<int>();
    p.notification.title = text(e, "title");
    p.notification.body = text(e, "body");
    p.notification.group = text(e, "channel");
    p.notification.deliveryTime = *when;
    p.notification.smallIcon = text(e, "small_icon");
    p.notification.largeIcon = text(e, "large_icon");
    if (auto b = e.find("badge"); b != e.end() && b->is_number_integer())
      p.notification.badgeNumber = b->get<int>();
    p.reschedule = flag(e, "reschedule", false);
    p.state = *state;
    notifications.push_back(std::move(p));
  }
  return true;
}

}  // namespace zarn::sdk
