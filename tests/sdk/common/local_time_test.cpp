/*
 * Checks local calendar arithmetic, the day count from 1970-01-01, and the text form that
 * LocalDateTime reads and writes.
 */
#include "sdk/common/local_time.h"

#include <gtest/gtest.h>

namespace zarn::sdk {
namespace {

TEST(LocalTimeTest, CalendarArithmeticAcrossMonthsYearsAndLeapDays) {
  struct Case {
    LocalDateTime from;
    int days;
    const char* to;
  };
  // 35 days from 2026-12-31 use up the 31 days of January and end on 4 February; one day back from
  // 2000-03-01 is the 29th, as 2000 divides by 400.
  const Case cases[] = {
      {{2026, 1, 31, 10, 0, 0}, 1, "2026-02-01 10:00:00"},
      {{2024, 2, 28, 23, 59, 59}, 1, "2024-02-29 23:59:59"},
      {{2025, 2, 28, 0, 0, 0}, 1, "2025-03-01 00:00:00"},
      {{2026, 12, 31, 8, 30, 0}, 35, "2027-02-04 08:30:00"},
      {{2000, 3, 1, 0, 0, 0}, -1, "2000-02-29 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.from.AddDays(c.days).ToText(), c.to);
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2020, 1, 1) - DaysFromCivil(2019, 1, 1), 365);
  auto t = LocalDateTime::FromText("2026-05-04 15:00:00");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->hour, 15);
  EXPECT_FALSE(LocalDateTime::FromText("2026-13-04 15:00:00"));
  EXPECT_FALSE(LocalDateTime::FromText("yesterday"));
}

}  // namespace
}  // namespace zarn::sdk
