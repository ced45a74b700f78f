// Calendar dates ("YYYY-MM-DD") and times of day ("HH:MM", 24-hour clock) as
// the booking document writes them. Parsing is strict: exactly two-digit
// hours, minutes, months and days and a four-digit year, no blanks, nothing
// after. The core compares these texts byte by byte to order them in time,
// which only holds for this one form, so "9:05" or "2025-3-1" are refused.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr int kMinutesPerDay = 24 * 60;

// Minutes since midnight (hours * 60 + minutes) of a text "HH:MM" with an
// hour from 00 to 23 and a minute from 00 to 59; none for anything else.
std::optional<int> parse_time_text(std::string_view text);

// The same for a JSON value; none when it is not a JSON string.
std::optional<int> parse_time_of_day(const nlohmann::json& value);

// A real calendar date written "YYYY-MM-DD" (year 0000 to 9999).
std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text);

// 0 for Sunday to 6 for Saturday, the index of a week's day everywhere in
// the document.
unsigned weekday_index(std::chrono::year_month_day date);

// The present moment as the booking rules see it: the local calendar date
// "YYYY-MM-DD" and the local time of day "HH:MM".
struct LocalNow {
  std::string today;
  std::string time_of_day;
};

// `moment` in the computer's local time zone.
LocalNow local_now(std::chrono::system_clock::time_point moment);

}  // namespace orvane
