// The device's local calendar date and time, as plain values (no time-zone arithmetic after it was
// read). Tests replace the clock with SetNowForTests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::sdk {

struct LocalDateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;

  /// Days since 1970-01-01 of the date (proleptic Gregorian).
  int64_t DayNumber() const;
  /// Seconds since 1970-01-01 00:00 of the plain calendar value.
  int64_t SecondNumber() const;
  static LocalDateTime FromSecondNumber(int64_t seconds);
  LocalDateTime AddDays(int days) const;
  /// The same date at `hour`:00:00.
  LocalDateTime AtHour(int h) const;
  /// "YYYY-MM-DD HH:MM:SS".
  std::string ToText() const;
  static std::optional<LocalDateTime> FromText(std::string_view text);
  auto operator<=>(const LocalDateTime&) const = default;
};

class LocalClock {
 public:
  static LocalDateTime Now();
  /// Replaces the current engine's clock; an empty function restores the device clock.
  static void SetNowForTests(std::function<LocalDateTime()> now);
};

/// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace zarn::sdk
