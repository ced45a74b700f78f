/*
 * Implements the settable clock and reads the time texts a test gives it. Both clocks report the
 * machine's time plus an offset, unless a fixed wall instant or a stopped monotonic instant is
 * held; advance moves whichever applies. parse_local_time splits the text into fields and asks
 * mktime for the instant under both daylight-saving settings, keeping one that the local clock
 * really shows. All clock state is read and changed under mutex_.
 */
#include "platform/headless/settable_clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>

namespace orvane {
namespace {

using std::chrono::system_clock;

// The digits of text[begin, begin + count) as a number; nothing when one of
// them is not a digit.
std::optional<int> digits_at(std::string_view text, std::size_t begin, std::size_t count) {
  int value = 0;
  // Only digits are checked here; ranges such as month 13 are left for instant_of to reject.
  for (char c : text.substr(begin, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

struct LocalFields {
  int year, month, day, hour, minute, second;
};

std::optional<LocalFields> split_local_time(std::string_view text) {
  // Exactly 19 characters with the separators at fixed places; digits_at then checks the rest.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  auto year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
  auto hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2);
  auto second = digits_at(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  return LocalFields{*year, *month, *day, *hour, *minute, *second};
}

bool same_fields(const std::tm& a, const LocalFields& b) {
  // tm counts years from 1900 and months from 0, hence the offsets.
  return a.tm_year + 1900 == b.year && a.tm_mon + 1 == b.month && a.tm_mday == b.day &&
         a.tm_hour == b.hour && a.tm_min == b.minute && a.tm_sec == b.second;
}

// The instant at which the local clock shows `fields` with daylight saving
// `dst` (0 or 1); nothing when it never shows them so. mktime normalises
// impossible fields silently, so the result is read back and compared.
std::optional<std::time_t> instant_of(const LocalFields& fields, int dst) {
  std::tm tm{};
  tm.tm_year = fields.year - 1900;
  tm.tm_mon = fields.month - 1;
  tm.tm_mday = fields.day;
  tm.tm_hour = fields.hour;
  tm.tm_min = fields.minute;
  tm.tm_sec = fields.second;
  tm.tm_isdst = dst;
  std::time_t instant = std::mktime(&tm);
  std::tm back{};
  // A time in the skipped hour, or one that the clock shows only with the other daylight-saving
  // setting, comes back with different fields or tm_isdst and is refused.
  if (instant == static_cast<std::time_t>(-1) || localtime_r(&instant, &back) == nullptr ||
      !same_fields(back, fields) || back.tm_isdst != dst) {
    return std::nullopt;
  }
  return instant;
}

}  // namespace

system_clock::time_point SettableClock::wall_now() const {
  std::lock_guard lock(mutex_);
  // A fixed wall instant overrides the offset.
  if (fixed_wall_) return *fixed_wall_;
  return system_clock::now() + std::chrono::duration_cast<system_clock::duration>(wall_offset_);
}

std::chrono::steady_clock::time_point SettableClock::monotonic_now() const {
  std::lock_guard lock(mutex_);
  if (stopped_monotonic_) return *stopped_monotonic_;
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(monotonic_offset_);
}

void SettableClock::stop_monotonic() {
  std::lock_guard lock(mutex_);
  if (stopped_monotonic_) return;
  // The stopped point includes the offset gained so far, so the monotonic clock doesn't jump back
  // when it stops.
  stopped_monotonic_ =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(monotonic_offset_);
}

void SettableClock::fix_wall(system_clock::time_point instant) {
  std::lock_guard lock(mutex_);
  fixed_wall_ = instant;
}

Status SettableClock::advance(std::chrono::nanoseconds step) {
  std::lock_guard lock(mutex_);
  // Both clocks always gain the same steps, so the monotonic offset is the
  // whole distance moved.
  if (step > kMaxClockAdvance - monotonic_offset_) return fail(kClockAdvancedTooFarText);
  // While the wall clock is fixed, the fixed instant moves instead of the offset.
  if (fixed_wall_) {
    *fixed_wall_ += std::chrono::duration_cast<system_clock::duration>(step);
  } else {
    wall_offset_ += step;
  }
  monotonic_offset_ += step;
  // A stopped monotonic clock moves by the step and stays stopped.
  if (stopped_monotonic_) {
    *stopped_monotonic_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
  }
  return {};
}

Result<system_clock::time_point> parse_local_time(std::string_view text) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  std::optional<LocalFields> fields = split_local_time(text);
  if (!fields) return fail(quoted + " is not a local time of the form YYYY-MM-DDTHH:MM:SS");
  if (fields->year < 1970 || fields->year > kLatestFixedYear) {
    return fail(quoted + " is not in the years 1970 to " + std::to_string(kLatestFixedYear));
  }
  // tzset makes mktime and localtime_r use the current TZ.
  tzset();
  std::optional<std::time_t> summer = instant_of(*fields, 1);
  std::optional<std::time_t> winter = instant_of(*fields, 0);
  if (!summer && !winter) return fail(quoted + " does not exist in the local time zone");
  // When both settings give an instant, the hour occurs twice and the earlier one is taken;
  // otherwise the single valid one is used.
  std::time_t earlier = summer && winter ? std::min(*summer, *winter) : summer ? *summer : *winter;
  return system_clock::from_time_t(earlier);
}

Result<std::chrono::nanoseconds> clock_step_from_seconds(double seconds) {
  using Seconds = std::chrono::duration<double>;
  // This refuses NaN, infinities and negative numbers as well as steps above the limit.
  if (!std::isfinite(seconds) || seconds < 0 || Seconds(seconds) > kMaxClockStep) {
    return fail("a clock step must be a number of seconds from 0 to " +
                std::to_string(kMaxClockStep.count()));
  }
  // Rounded to the nearest nanosecond.
  return std::chrono::round<std::chrono::nanoseconds>(Seconds(seconds));
}

}  // namespace orvane
