/*
 * Turns the captured log records into a plain-text mail: a dated subject, a short header with app
 * version and platform, then one line per message. SendLogs reads the clock and joins the parts,
 * while the subject builder takes the time as an argument, so the same time gives the same text.
 */
#include "util/debug/send_logs.h"

#include <cstdio>

#include "sdk/build_settings.h"
#include "util/debug/debug_logs.h"
#include "util/native_bridge.h"

namespace zarn {

std::string PlatformName() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__APPLE__)
  return "OSXPlayer";
#elif defined(_WIN32)
  return "WindowsPlayer";
#else
  return "LinuxPlayer";
#endif
}

std::string LogReportSubject(const sdk::LocalDateTime& now) {
  static constexpr const char* kDays[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                          "Monday",   "Tuesday", "Wednesday"};
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  const int64_t days = now.DayNumber();  // 1970-01-01 was a Thursday
  // Day 0 is index 0. Adding 7 and reducing again keeps dates before 1970 in range: day -1 gives
  // -1 % 7 = -1, then 6, Wednesday.
  const int weekday = static_cast<int>(((days % 7) + 7) % 7);
  // Hours 0 and 12 both read 12, and 13 reads 1.
  const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
  char buf[128];
  // Months count from 1: (1 + 11) % 12 = 0 picks January and month 12 picks index 11.
  std::snprintf(buf, sizeof buf, "ZarnBallLogs %d:%02d %s %s, %s %d, %d", hour12, now.minute,
                now.hour < 12 ? "AM" : "PM", kDays[weekday], kMonths[(now.month + 11) % 12], now.day,
                now.year);
  return buf;
}

std::string LogReportBody() {
  std::string body = "[ ---- ]\n[ AppVersion: " + std::string(sdk::build::kAppVersion) +
                     " ]\n[ Platform: " + PlatformName() + " ]\n[ ---- ]\n";
  for (const LogRecord& r : DebugLogs::Instance().Logs()) {
    body += r.message + "\n";
    if (r.type == LogType::Exception) body += r.stackTrace + "\n";
  }
  return body;
}

void SendLogs() { Mail::SendMail("", LogReportSubject(sdk::LocalClock::Now()), LogReportBody()); }

}  // namespace zarn
