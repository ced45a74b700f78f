/*
 * Parses the strict date and time texts at fixed positions and formats the present local moment in
 * those same forms. digits_at reads fixed-width runs of digits for both parsers. parse_time_of_day
 * only unwraps a JSON string before handing it to parse_time_text. local_now formats through
 * strftime, producing texts the parsers accept.
 */
#include "storage/calendar_text.h"

#include <time.h>

#include <array>
#include <cstddef>

namespace orvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number written by the digits text[from, from + count), or none when
// one of them is not a digit.
std::optional<int> digits_at(std::string_view text, std::size_t from, std::size_t count) {
  // Each caller checks the text's length first, so i never runs past its end; at most four digits
  // keep value far from overflowing.
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::string format_local(const std::tm& local, const char* format) {
  // 16 bytes hold "YYYY-MM-DD" or "HH:MM" together with the terminator that strftime writes.
  std::array<char, 16> buffer{};
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &local);
  return std::string(buffer.data(), length);
}

}  // namespace

std::optional<int> parse_time_text(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const std::optional<int> hours = digits_at(text, 0, 2);
  const std::optional<int> minutes = digits_at(text, 3, 2);
  // "24:00" and "12:60" are refused, so the largest answer is 23 * 60 + 59 = 1439, one less than
  // kMinutesPerDay.
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

std::optional<int> parse_time_of_day(const nlohmann::json& value) {
  const auto* text = value.get_ptr<const nlohmann::json::string_t*>();
  if (text == nullptr) return std::nullopt;
  return parse_time_text(*text);
}

std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<int> year = digits_at(text, 0, 4);
  const std::optional<int> month = digits_at(text, 5, 2);
  const std::optional<int> day = digits_at(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // ok() refuses days that a month lacks: "2023-02-29" and "2024-04-31" fail while "2024-02-29"
  // passes, and month 00 or day 00 fails too.
  if (!date.ok()) return std::nullopt;
  return date;
}

unsigned weekday_index(std::chrono::year_month_day date) {
  // c_encoding counts from Sunday as 0, so 2024-01-01, a Monday, gives 1.
  return std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding();
}

LocalNow local_now(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return LocalNow{format_local(local, "%Y-%m-%d"), format_local(local, "%H:%M")};
}

}  // namespace orvane
