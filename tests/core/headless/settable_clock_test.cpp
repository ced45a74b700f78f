/*
 * Tests parse_local_time, which reads a date and time written as YYYY-MM-DDTHH:MM:SS in the
 * process's local zone, and SettableClock, which gives a wall clock and a monotonic clock. The
 * wall clock can be fixed, both clocks can be moved on together, and the monotonic one can be
 * stopped. Moves are limited so that the nanosecond counts stay in range. clock_step_from_seconds
 * turns a number of seconds into a step and refuses values that are not finite, are negative or
 * are too large.
 */
#include "platform/headless/settable_clock.h"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// Local times are read in a zone with summer time, so that the skipped and
// the doubled hour can be tested; the previous zone is restored afterwards.
class BerlinTime : public ::testing::Test {
 protected:
  // tzset makes the C library read the changed TZ, so later local-time conversions use it.
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) previous_ = zone;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    // TZ is unset when it was not set before, rather than being left set to an empty value.
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// Turns a count of seconds since the epoch into a system_clock instant.
system_clock::time_point utc(std::time_t seconds_since_epoch) {
  return system_clock::from_time_t(seconds_since_epoch);
}

struct LocalCase {
  const char* text;
  std::time_t expected_utc;
};

class ParsesLocalTime : public BerlinTime, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(ParsesLocalTime, AsTheInstantTheLocalClockShows) {
  auto instant = parse_local_time(GetParam().text);
  ASSERT_TRUE(instant.has_value()) << instant.error().text();
  EXPECT_EQ(*instant, utc(GetParam().expected_utc)) << GetParam().text;
}

// The winter case 1705309200 is 09:00 UTC, one hour behind the local 10:00. The doubled case
// 1729989000 is 00:30 UTC, the first of the two readings at UTC+2. Local 01:00 at UTC+1 is the
// epoch itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsesLocalTime,
    ::testing::Values(LocalCase{"2024-01-15T10:00:00", 1705309200},  // winter: UTC+1
                      LocalCase{"2024-07-01T12:00:00", 1719828000},  // summer: UTC+2
                      LocalCase{"2024-02-29T23:59:59", 1709247599},  // leap day
                      LocalCase{"2024-03-31T03:00:00", 1711846800},  // first summer minute
                      LocalCase{"2024-10-27T02:30:00", 1729989000},  // doubled: the earlier
                      LocalCase{"1970-01-01T01:00:00", 0}));

class RefusesLocalTime : public BerlinTime, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusesLocalTime, WithATextThatQuotesIt) {
  auto instant = parse_local_time(GetParam());
  ASSERT_FALSE(instant.has_value());
  EXPECT_NE(instant.error().text().find(std::string("\"") + GetParam() + "\""), std::string::npos)
      << instant.error().text();
}

// Each refusal must quote the input. They cover the skipped hour, days a month lacks, fields out
// of range, a space instead of T, missing seconds, a zone suffix, a sign, times before the epoch,
// the empty text and years past what the clock can count.
INSTANTIATE_TEST_SUITE_P(Table, RefusesLocalTime,
                         ::testing::Values("2024-03-31T02:30:00",  // skipped by summer time
                                           "2023-02-29T00:00:00", "2024-04-31T00:00:00",
                                           "2024-13-01T00:00:00", "2024-00-10T00:00:00",
                                           "2024-01-01T24:00:00", "2024-01-01T00:60:00",
                                           "2024-01-01T00:00:60", "2024-01-01 00:00:00",
                                           "2024-01-01T00:00", "2024-01-01T00:00:00Z",
                                           "+024-01-01T00:00:00", "1969-12-31T23:59:59", "",
                                           // beyond what the clock can hold
                                           "2100-01-01T00:00:00", "9999-12-31T23:59:59"));

// An unfixed wall clock reads between two system_clock readings taken around it.
TEST(SettableClock, FollowsTheMachineUntilSet) {
  SettableClock clock;
  auto before = system_clock::now();
  auto wall = clock.wall_now();
  auto after = system_clock::now();
  EXPECT_LE(before, wall);
  EXPECT_LE(wall, after);
}

// A fixed wall clock returns the same instant every time and moves only by exactly the amount
// given, while the monotonic clock moves by at least that amount.
TEST(SettableClock, AFixedWallClockStaysAndAdvancesExactly) {
  SettableClock clock;
  clock.fix_wall(utc(1705309200));
  EXPECT_EQ(clock.wall_now(), utc(1705309200));
  EXPECT_EQ(clock.wall_now(), utc(1705309200));

  auto monotonic_before = clock.monotonic_now();
  clock.advance(seconds(90));
  EXPECT_EQ(clock.wall_now(), utc(1705309200 + 90));
  EXPECT_GE(clock.monotonic_now() - monotonic_before, seconds(90));

  // Fixing again may move the wall clock backwards.
  clock.fix_wall(utc(0));
  EXPECT_EQ(clock.wall_now(), utc(0));
}

// On a running clock, an advance adds an offset to both clocks, and they keep following the
// machine from there.
TEST(SettableClock, AdvancingARunningClockShiftsBothClocks) {
  SettableClock clock;
  auto monotonic_before = clock.monotonic_now();
  clock.advance(seconds(3600));

  auto before = system_clock::now();
  auto wall = clock.wall_now();
  auto after = system_clock::now();
  EXPECT_LE(before + seconds(3600), wall);
  EXPECT_LE(wall, after + seconds(3600));
  EXPECT_GE(clock.monotonic_now() - monotonic_before, seconds(3600));
}

// Once stopped, the monotonic clock ignores real time and moves only by advance; stopping it again
// keeps the value it has reached.
TEST(SettableClock, AStoppedMonotonicClockMovesOnlyWhenAdvanced) {
  SettableClock clock;
  clock.stop_monotonic();
  auto stopped = clock.monotonic_now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.monotonic_now(), stopped);

  clock.advance(seconds(8));
  EXPECT_EQ(clock.monotonic_now(), stopped + seconds(8));
  clock.stop_monotonic();
  EXPECT_EQ(clock.monotonic_now(), stopped + seconds(8));
}

// The clocks count nanoseconds in 64 bits: moved on without end, or fixed
// late and then moved on, they would overflow.
TEST(SettableClock, RefusesToMoveOnMoreThanItsLimitInAll) {
  SettableClock clock;
  // This is the last second the parser accepts, since the next one is in the refusal table, so ten
  // maximal steps from here reach the limit of the clock's range.
  clock.fix_wall(parse_local_time("2099-12-31T23:59:59").value());
  for (int step = 0; step < 10; ++step) ASSERT_TRUE(clock.advance(kMaxClockStep).has_value());
  const auto wall = clock.wall_now();
  const auto monotonic = clock.monotonic_now();

  using std::chrono::nanoseconds;
  // Past that limit even a single nanosecond is refused, and the wall clock is left where it was.
  for (nanoseconds step : {nanoseconds(1), nanoseconds(kMaxClockStep)}) {
    auto moved = clock.advance(step);
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().text(), kClockAdvancedTooFarText);
  }
  EXPECT_EQ(clock.wall_now(), wall);
  // The monotonic clock was not stopped, so it may have run on a little in real time, but not by a
  // refused step.
  EXPECT_GE(clock.monotonic_now(), monotonic);
  EXPECT_LT(clock.monotonic_now() - monotonic, seconds(60));
}

TEST(ClockStep, AcceptsWholeAndFractionalSeconds) {
  EXPECT_EQ(clock_step_from_seconds(0).value(), std::chrono::nanoseconds(0));
  EXPECT_EQ(clock_step_from_seconds(1.5).value(), std::chrono::milliseconds(1500));
  EXPECT_EQ(clock_step_from_seconds(8).value(), seconds(8));
  // The maximum step, given in whole seconds, is still accepted.
  EXPECT_TRUE(clock_step_from_seconds(static_cast<double>(kMaxClockStep.count())).has_value());
}

TEST(ClockStep, RefusesNegativeEndlessAndHugeSteps) {
  // The table holds negatives, NaN, infinity, one second over the maximum and a value far beyond
  // it.
  for (double bad : {-1.0, -0.001, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(),
                     static_cast<double>(kMaxClockStep.count()) + 1.0, 1e300}) {
    EXPECT_FALSE(clock_step_from_seconds(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace orvane
