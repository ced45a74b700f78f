// The headless host's clock. It follows the machine's clocks until a test
// sets it: fixing the wall clock stops it at the given instant (so dates do
// not drift under a test), and advancing moves the wall and the monotonic
// clock forward together, so waits and lock-outs pass without waiting.
// The monotonic clock is never stopped; it only gains the advanced time.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"

namespace orvane {

// The largest single step accepted from a test: ten years.
inline constexpr std::chrono::seconds kMaxClockStep{10LL * 366 * 24 * 3600};
// The most the clocks may be moved on in all. With the latest year a wall
// clock may be fixed at, this keeps both clocks far inside their range, which
// ends in 2262 (nanoseconds in 64 bits): past it their arithmetic overflows.
inline constexpr std::chrono::seconds kMaxClockAdvance{10 * kMaxClockStep};
inline constexpr int kLatestFixedYear = 2099;
inline constexpr const char* kClockAdvancedTooFarText =
    "the clocks cannot be moved on by more than 100 years in all";

class SettableClock final : public Clock {
 public:
  SettableClock() = default;
  SettableClock(const SettableClock&) = delete;
  SettableClock& operator=(const SettableClock&) = delete;

  std::chrono::system_clock::time_point wall_now() const override;
  std::chrono::steady_clock::time_point monotonic_now() const override;

  // Stops the wall clock at `instant` until the next fix or advance.
  void fix_wall(std::chrono::system_clock::time_point instant);
  // Stops the monotonic clock where it is until the next advance moves it:
  // a test whose timers must not run out while a loaded machine is slow.
  void stop_monotonic();
  // Moves both clocks forward by `step`, which must not be negative. Fails
  // with kClockAdvancedTooFarText, changing nothing, when the clocks would
  // then have moved on by more than kMaxClockAdvance in all.
  Status advance(std::chrono::nanoseconds step);

 private:
  mutable std::mutex mutex_;
  std::optional<std::chrono::system_clock::time_point> fixed_wall_;
  std::optional<std::chrono::steady_clock::time_point> stopped_monotonic_;
  std::chrono::nanoseconds wall_offset_{0};
  std::chrono::nanoseconds monotonic_offset_{0};
};

// "YYYY-MM-DDTHH:MM:SS" (years 1970 to kLatestFixedYear) read as local time in the
// process's time zone (TZ). A time that occurs twice when the clocks go back
// gives the earlier instant. Fails for another form and for a date or time
// that does not exist (30 February, the hour skipped when clocks go forward).
Result<std::chrono::system_clock::time_point> parse_local_time(std::string_view text);

// A clock step of `seconds`: finite, not negative, at most kMaxClockStep.
Result<std::chrono::nanoseconds> clock_step_from_seconds(double seconds);

}  // namespace orvane
