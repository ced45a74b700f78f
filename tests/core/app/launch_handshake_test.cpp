// The hand-over timing, with a clock that moves only between two looks at the
// wait, so every case reads the exact instant at which the hand-over came.
#include "app/launch_handshake.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/app/poisoned_launch.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Far from the machine's own monotonic clock, so a wait that read that clock
// instead would never see its time come.
const SteadyTime kClockStart = SteadyTime(std::chrono::hours(24 * 365 * 40));

class StoppedClock final : public Clock {
 public:
  std::chrono::system_clock::time_point wall_now() const override { return {}; }
  SteadyTime monotonic_now() const override { return now_; }
  void advance(milliseconds step) { now_ += step; }

 private:
  SteadyTime now_ = kClockStart;
};

using testing_support::poison;

// Looks at the wait, lets `pause` pass one check interval and looks again, as
// finish_launch's timer does, until the wait ends.
Result<LaunchEnd> wait_for_launch_end(LaunchState& launch, const Clock& clock, SteadyTime started,
                                      const std::function<void()>& pause) {
  while (true) {
    Result<std::optional<LaunchEnd>> end = launch_end_at(launch, started, clock.monotonic_now());
    if (!end) return fail(end.error());
    if (*end) return **end;
    pause();
  }
}

TEST(HandOverDueTest, CountsWholeSecondsFromTheSplashOrElseFromTheStart) {
  struct Case {
    const char* what;
    std::optional<milliseconds> splash_before_now;  // absent: the splash never reported
    milliseconds started_before_now;
    bool due;
  };
  const Case cases[] = {
      {"splash 7.999 s ago", milliseconds(7999), seconds(60), false},
      {"splash 8 s ago", seconds(8), seconds(60), true},
      {"splash 1 s ago, started long before", seconds(1), seconds(60), false},
      {"splash reported after the start, 8 s ago", seconds(8), seconds(3), true},
      {"no splash, started 14.999 s ago", std::nullopt, milliseconds(14999), false},
      {"no splash, started 15 s ago", std::nullopt, seconds(15), true},
      {"no splash, just started", std::nullopt, seconds(0), false},
  };
  const SteadyTime now = kClockStart;
  for (const Case& c : cases) {
    std::optional<SteadyTime> splash;
    if (c.splash_before_now) splash = now - *c.splash_before_now;
    EXPECT_EQ(hand_over_due(splash, now - c.started_before_now, now), c.due) << c.what;
  }
}

TEST(SplashShownAtTest, KeepsTheFirstReport) {
  LaunchState launch;
  ASSERT_EQ(splash_shown_at(launch).value(), std::nullopt);
  ASSERT_TRUE(note_splash_shown(launch, kClockStart));
  ASSERT_TRUE(note_splash_shown(launch, kClockStart + seconds(3)));
  EXPECT_EQ(splash_shown_at(launch).value(), kClockStart);
}

TEST(SplashShownAtTest, APoisonedLockAnswersItsText) {
  LaunchState launch;
  poison(launch);
  EXPECT_EQ(note_splash_shown(launch, kClockStart).error().text(),
            "poisoned lock: another task failed inside");
  EXPECT_EQ(splash_shown_at(launch).error().text(), "poisoned lock: another task failed inside");
}

// When the splash reports, relative to the start of the wait (absent: never),
// and how long after the start the hand-over comes.
struct TimingCase {
  std::string name;
  std::optional<milliseconds> splash_report;
  milliseconds hand_over_after;
};

class LaunchWaitTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(LaunchWaitTest, HandsOverAtTheRightInstant) {
  const TimingCase& c = GetParam();
  LaunchState launch;
  StoppedClock clock;
  if (c.splash_report && *c.splash_report <= milliseconds(0)) {
    ASSERT_TRUE(note_splash_shown(launch, kClockStart + *c.splash_report));
  }
  // Each pause is one check interval; a report that falls in the wait
  // arrives while the wait sleeps, as the splash's call would.
  auto pause = [&] {
    clock.advance(kLaunchCheckInterval);
    if (c.splash_report && clock.monotonic_now() - kClockStart == *c.splash_report) {
      ASSERT_TRUE(note_splash_shown(launch, clock.monotonic_now()));
    }
  };
  Result<LaunchEnd> end = wait_for_launch_end(launch, clock, kClockStart, pause);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_EQ(*end, LaunchEnd::hand_over);
  EXPECT_EQ(clock.monotonic_now() - kClockStart, c.hand_over_after);
  EXPECT_FALSE(launch.entered.load());
}

INSTANTIATE_TEST_SUITE_P(
    Timing, LaunchWaitTest,
    ::testing::Values(
        TimingCase{"SplashReportedAtTheStart", milliseconds(0), seconds(8)},
        TimingCase{"SplashNeverReports", std::nullopt, seconds(15)},
        TimingCase{"SplashReportedFiveSecondsBefore", seconds(-5), seconds(3)},
        TimingCase{"SplashReportedLongBeforeARepeatedCall", seconds(-20), seconds(0)},
        TimingCase{"SplashReportedExactlyEightSecondsBefore", seconds(-8), seconds(0)},
        TimingCase{"SplashReportedJustUnderEightSecondsBefore", milliseconds(-7950),
                   milliseconds(50)},
        TimingCase{"SplashReportsDuringTheWait", milliseconds(7500), milliseconds(15500)},
        TimingCase{"ALateReportOutlastsTheFifteenSeconds", seconds(14), seconds(22)}),
    [](const ::testing::TestParamInfo<TimingCase>& row) { return row.param.name; });

TEST(LaunchWaitEndTest, AnEntryEndsTheWaitAtItsNextCheck) {
  LaunchState launch;
  StoppedClock clock;
  auto pause = [&] {
    clock.advance(kLaunchCheckInterval);
    if (clock.monotonic_now() - kClockStart == seconds(3)) launch.entered.store(true);
  };
  EXPECT_EQ(wait_for_launch_end(launch, clock, kClockStart, pause), LaunchEnd::entered);
  EXPECT_EQ(clock.monotonic_now() - kClockStart, seconds(3));
}

TEST(LaunchWaitEndTest, TheEndOfTheProgramEndsTheWaitAtItsNextCheck) {
  LaunchState launch;
  StoppedClock clock;
  auto pause = [&] {
    clock.advance(kLaunchCheckInterval);
    if (clock.monotonic_now() - kClockStart == seconds(2)) launch.program_ending.store(true);
  };
  EXPECT_EQ(wait_for_launch_end(launch, clock, kClockStart, pause), LaunchEnd::program_ending);
  EXPECT_EQ(clock.monotonic_now() - kClockStart, seconds(2));
}

TEST(LaunchWaitEndTest, AnEarlierEntryAnswersAtOnceEvenWhenTheHandOverIsDue) {
  LaunchState launch;
  StoppedClock clock;
  launch.entered.store(true);
  ASSERT_TRUE(note_splash_shown(launch, kClockStart - seconds(30)));
  int pauses = 0;
  EXPECT_EQ(wait_for_launch_end(launch, clock, kClockStart, [&] { ++pauses; }), LaunchEnd::entered);
  EXPECT_EQ(pauses, 0);
}

TEST(LaunchWaitEndTest, APoisonedSplashTimeEndsTheWaitWithItsText) {
  LaunchState launch;
  StoppedClock clock;
  poison(launch);
  Result<LaunchEnd> end = wait_for_launch_end(launch, clock, kClockStart, [] {});
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().text(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orvane
