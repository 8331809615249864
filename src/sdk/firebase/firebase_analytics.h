// The Firebase analytics stand-in. It applies Firebase's own rules to what it receives: event and
// parameter names of 1 to 40 letters, digits and underscores starting with a letter (and not with a
// reserved prefix), at most 25 parameters, text values cut to 100 characters. Whatever Firebase
// would drop is dropped here, with a log line; what it accepts goes to analytics.jsonl.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarn::sdk {

struct FirebaseParameter {
  std::string name;
  std::variant<int64_t, double, std::string> value;
};

class FirebaseAnalytics {
 public:
  // Predefined events and parameters of the service.
  static constexpr const char* kEventLevelStart = "level_start";
  static constexpr const char* kEventLevelEnd = "level_end";
  static constexpr const char* kEventLogin = "login";
  static constexpr size_t kMaxParameters = 25;
  static constexpr size_t kMaxNameLength = 40;
  static constexpr size_t kMaxTextValueLength = 100;

  static void LogEvent(std::string_view name);
  static void LogEvent(std::string_view name, const std::vector<FirebaseParameter>& parameters);
  /// True when Firebase accepts `name` as an event or parameter name.
  static bool IsValidName(std::string_view name);
  /// Events the service accepted since the last reset.
  static size_t AcceptedCount();
};

}  // namespace zarn::sdk
