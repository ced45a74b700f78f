/*
 * Tests the text parsers for times of day and calendar dates, the weekday numbering, and
 * local_now's formatting of a moment in the local zone. TimeZone sets TZ for a scope and puts the
 * previous value back, so local_now can be checked in a fixed zone.
 */
#include "storage/calendar_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono;

// Minutes since midnight, or nullopt when the text is refused; for example "09:05" gives 9 * 60 +
// 5 = 545.
struct TimeCase {
  std::string text;
  std::optional<int> minutes;
};

TEST(ParseTimeOfDay, OnlyTwoDigitHoursAndMinutesOfOneDay) {
  const std::vector<TimeCase> cases = {
      {"00:00", 0},
      {"09:05", 9 * 60 + 5},
      {"23:59", 23 * 60 + 59},
      {"24:00", std::nullopt},
      {"12:60", std::nullopt},
      {"9:05", std::nullopt},
      {"09:5", std::nullopt},
      {" 09:05", std::nullopt},
      {"09:05 ", std::nullopt},
      {"0905", std::nullopt},
      {"09-05", std::nullopt},
      {"+9:05", std::nullopt},
      {"09:05:00", std::nullopt},
      {"", std::nullopt},
      {"ab:cd", std::nullopt},
  };
  // Each text goes through both the string parser and the JSON one, which must agree.
  for (const TimeCase& c : cases) {
    EXPECT_EQ(parse_time_text(c.text), c.minutes) << c.text;
    EXPECT_EQ(parse_time_of_day(nlohmann::json(c.text)), c.minutes) << c.text;
  }
  // The JSON form refuses anything but a string, here a number and null.
  EXPECT_EQ(parse_time_of_day(nlohmann::json(540)), std::nullopt);
  EXPECT_EQ(parse_time_of_day(nlohmann::json()), std::nullopt);
}

TEST(ParseCalendarDate, OnlyRealDatesInTheFixedForm) {
  // Covers leap days (2024 yes, 2023 no), month lengths, month and day zero, digit counts, padding
  // and other separators.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"2024-02-29", true},        {"2023-02-29", false},
      {"2025-04-30", true},        {"2025-04-31", false},
      {"2025-12-31", true},        {"2025-13-01", false},
      {"2025-00-10", false},       {"2025-01-00", false},
      {"2025-1-05", false},        {"2025-01-5", false},
      {"25-01-05", false},         {" 2025-01-05", false},
      {"2025-01-05 ", false},      {"2025/01/05", false},
      {"2025-01-05T10:00", false}, {"", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(parse_calendar_date(text).has_value(), valid) << text;
  }
}

TEST(WeekdayIndex, SundayIsZero) {
  EXPECT_EQ(weekday_index(*parse_calendar_date("2024-06-09")), 0u);  // a Sunday
  EXPECT_EQ(weekday_index(*parse_calendar_date("2025-01-01")), 3u);  // a Wednesday
  EXPECT_EQ(weekday_index(*parse_calendar_date("2025-06-14")), 6u);  // a Saturday
}

// Sets TZ for one test and puts the previous zone back.
class TimeZone {
 public:
  // The old value is saved before setenv, and tzset makes the C time functions pick up the change.
  explicit TimeZone(const char* zone) {
    if (const char* old = ::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Copying is deleted so that no second destructor can restore TZ again.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(LocalNow, FormatsTheLocalDateAndMinute) {
  // 2025-03-05 23:09:59 UTC; the expected 23:09 shows seconds are dropped, not rounded up.
  const system_clock::time_point moment = sys_days{2025y / March / 5} + 23h + 9min + 59s;
  {
    const TimeZone utc("UTC0");
    const LocalNow now = local_now(moment);
    EXPECT_EQ(now.today, "2025-03-05");
    EXPECT_EQ(now.time_of_day, "23:09");
  }
  // A POSIX TZ offset counts west as positive, so "XYZ-2" is UTC+2 and 23:09 becomes 01:09 on 6
  // March. The inner scope has already put the zone back before this one is set.
  const TimeZone ahead("XYZ-2");  // two hours ahead of UTC: already the next day
  const LocalNow now = local_now(moment);
  EXPECT_EQ(now.today, "2025-03-06");
  EXPECT_EQ(now.time_of_day, "01:09");
}

}  // namespace
}  // namespace orvane
