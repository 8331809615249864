#include "sdk/common/local_time.h"

#include <cstdio>
#include <ctime>

#include "engine/core/engine.h"

namespace zarn::sdk {
namespace {
// The current engine's replacement clock, if it has one.
struct ClockOverride {
  std::function<LocalDateTime()> now;
};
const std::function<LocalDateTime()>* Override() {
  Engine* e = Engine::Current();
  const ClockOverride* o = e ? e->FindState<ClockOverride>() : nullptr;
  return o && o->now ? &o->now : nullptr;
}

// Rounds down where C++ division rounds toward zero. Second -1 thus belongs to day -1 with 86399
// seconds left, not to day 0 with a negative rest.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last, so January and February belong to
  // the year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Days since 1 March: April is month 1 in this count, and (153 * 1 + 2) / 5 gives the 31 days of
  // March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the zero point from 0000-03-01 to 1970-01-01.
  // 2000-03-01 gives 5 * 146097 - 719468 = 11017.
  return era * 146097 + doe - 719468;
}

int64_t LocalDateTime::DayNumber() const { return DaysFromCivil(year, month, day); }

int64_t LocalDateTime::SecondNumber() const {
  return DayNumber() * 86400 + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::FromSecondNumber(int64_t s) {
  int64_t z = FloorDiv(s, 86400);
  int64_t secs = s - z * 86400;
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, which keeps the year in 0..399. For the last day,
  // 146096, it is 145999 / 365 = 399, where a plain division would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February get back the year that the March-based count took from them.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

LocalDateTime LocalDateTime::AddDays(int days) const {
  return FromSecondNumber(SecondNumber() + static_cast<int64_t>(days) * 86400);
}

LocalDateTime LocalDateTime::AtHour(int h) const {
  LocalDateTime t = *this;
  t.hour = h;
  t.minute = 0;
  t.second = 0;
  return t;
}

std::string LocalDateTime::ToText() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::optional<LocalDateTime> LocalDateTime::FromText(std::string_view text) {
  LocalDateTime t;
  std::string s(text);
  char extra = 0;
  // The final %c catches trailing text: "2024-05-06 07:08:09x" yields 7 conversions and is
  // refused, as is anything with fewer than 6.
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                  &extra) != 6)
    return std::nullopt;
  // Second 60 is let through, as a leap second can be written that way.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 60)
    return std::nullopt;
  return t;
}

LocalDateTime LocalClock::Now() {
  if (const auto* now = Override()) return (*now)();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  LocalDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

void LocalClock::SetNowForTests(std::function<LocalDateTime()> now) {
  Engine::Get().State<ClockOverride>().now = std::move(now);
}

}  // namespace zarn::sdk
