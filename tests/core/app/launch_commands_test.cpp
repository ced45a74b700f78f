// The launch commands against a desktop whose main thread is the test's own
// thread: finish_launch waits on the runtime's timers as it does in the
// program, and its window work only happens when the test serves the posted
// tasks. Every window operation is logged, marked when it ran off the main
// thread.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/command_registry.h"
#include "app/launch_handshake.h"
#include "core/app/command_harness.h"
#include "core/app/fake_desktop.h"
#include "core/app/poisoned_launch.h"
#include "gate.h"

namespace orvane {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using Log = testing_support::WindowLog;
using testing_support::FakeDesktop;

// Every splash report in these tests is placed relative to this first reading of the fake
// desktop's manual clock.
const SteadyTime kStart = testing_support::ManualClock::kStart;

using testing_support::poison;

// The launch commands as the program runs them: a dispatcher over their rows
// and a runtime of one worker, whose timers finish_launch waits on.
struct LaunchRig {
  FakeDesktop desktop;
  AppState state{desktop};
  Runtime runtime{1, 1};  // after the state: joined before it goes
  // Declared last, so the dispatcher is destroyed first, before the runtime it submits work to and
  // the state its command rows capture.
  Dispatcher dispatcher{testing_support::table_of({launch_commands(state, runtime)}), runtime};

  // A synchronous command, answered on the calling thread, which stands in
  // for the main thread.
  Result<json> call(std::string name, std::string window) {
    // The callback writes through a reference. A synchronous command answers before
    // dispatch_command returns; when it has not, the call reports "no answer" rather than reading
    // an empty optional.
    std::optional<Result<JsonAnswer>> answer;
    dispatcher.dispatch_command(Invocation{std::move(name), json::object(), std::move(window),
                                           [&answer](CommandAnswer given) { answer = given; }});
    if (!answer) return fail("no answer");
    return testing_support::value_of(*answer);
  }

  // An asynchronous command; the test thread then serves the main thread
  // until it answers.
  std::future<Result<json>> start(std::string name, std::string window = "main") {
    // The promise is shared because the callback may run later on the worker or main thread after
    // start has returned. Shared ownership keeps the promise alive until it is set.
    auto promise = std::make_shared<std::promise<Result<json>>>();
    std::future<Result<json>> answer = promise->get_future();
    dispatcher.dispatch_command(Invocation{std::move(name), json::object(), std::move(window),
                                           [promise](CommandAnswer given) {
                                             promise->set_value(testing_support::value_of(given));
                                           }});
    return answer;
  }

  Result<json> finish_launch(std::string window = "main") {
    std::future<Result<json>> answer = start("finish_launch", std::move(window));
    // The test thread stands in for the main thread, so finish_launch's posted window work only
    // runs inside serve_until. A false return means the future never became ready.
    if (!desktop.serve_until(answer)) return fail("finish_launch did not answer");
    return answer.get();
  }
};

class LaunchCommandsTest : public ::testing::Test {
 protected:
  Result<json> call(std::string name, std::string window) {
    return rig_.call(std::move(name), std::move(window));
  }
  std::future<Result<json>> start_finish_launch() { return rig_.start("finish_launch"); }
  Result<json> finish_launch(std::string window = "main") {
    return rig_.finish_launch(std::move(window));
  }

  // Records the splash report at kStart minus ago, so at the clock's first reading it is exactly
  // that old. ASSERT here only ends this helper, not the calling test.
  void splash_reported(std::chrono::seconds ago) {
    ASSERT_TRUE(note_splash_shown(state_.launch, kStart - ago));
  }

  LaunchRig rig_;
  // Bound after rig_ is built because members are initialised in declaration order.
  FakeDesktop& desktop_ = rig_.desktop;
  AppState& state_ = rig_.state;
};

const json kNull = json(nullptr);

struct WrongWindowCase {
  std::string command;
  std::string window;
  std::string text;
};

class LaunchWrongWindowTest : public LaunchCommandsTest,
                              public ::testing::WithParamInterface<WrongWindowCase> {};

// A refused command must leave everything untouched: no window operation logged, neither flag set,
// and no splash time recorded.
TEST_P(LaunchWrongWindowTest, RefusesWithItsTextAndChangesNothing) {
  const WrongWindowCase& c = GetParam();
  Result<json> answer = c.command == "finish_launch" ? finish_launch(c.window)
                                                     : call(c.command, c.window);
  ASSERT_FALSE(answer) << answer->dump();
  EXPECT_EQ(answer.error().text(), c.text);
  EXPECT_EQ(desktop_.log(), Log{});
  EXPECT_FALSE(state_.launch.ready.load());
  EXPECT_FALSE(state_.launch.entered.load());
  EXPECT_EQ(splash_shown_at(state_.launch).value(), std::nullopt);
}

// Window names are matched exactly, so a capitalised name, a trailing space or an empty name are
// refused with each command's own text.
INSTANTIATE_TEST_SUITE_P(
    Texts, LaunchWrongWindowTest,
    ::testing::Values(
        WrongWindowCase{"splash_ready", "main", "Only the splash can signal readiness"},
        WrongWindowCase{"splash_ready", "Splash", "Only the splash can signal readiness"},
        WrongWindowCase{"splash_can_enter", "main", "Only the splash can check launch readiness"},
        WrongWindowCase{"splash_enter", "main", "Only the splash can request entry"},
        WrongWindowCase{"splash_enter", "", "Only the splash can request entry"},
        WrongWindowCase{"finish_launch", "splash", "Only the workspace can finish launch"},
        WrongWindowCase{"finish_launch", "main ", "Only the workspace can finish launch"}));

// The clock advances four seconds on each reading, so the second report comes later. Both calls
// show and focus the splash, but only the first report's time is kept.
TEST_F(LaunchCommandsTest, SplashReadyShowsTheSplashAndKeepsItsFirstReport) {
  EXPECT_EQ(call("splash_ready", "splash"), kNull);
  desktop_.manual_clock().step_each_reading(seconds(4));
  EXPECT_EQ(call("splash_ready", "splash"), kNull);
  EXPECT_EQ(desktop_.log(), (Log{"splash:show", "splash:focus", "splash:show", "splash:focus"}));
  EXPECT_EQ(splash_shown_at(state_.launch).value(), kStart);
}

TEST_F(LaunchCommandsTest, SplashReadyFailsWithTheWindowTextAndRecordsNothing) {
  const std::pair<std::string, Log> cases[] = {
      {"splash:show", {"splash:show"}},
      {"splash:focus", {"splash:show", "splash:focus"}},
  };
  // A fresh rig per case, because a refusal stays on its desktop. The log stops at the refused
  // operation, and its "refused: <operation>" text is the answer.
  for (const auto& [refused, log] : cases) {
    LaunchRig rig;
    rig.desktop.refuse(refused);
    EXPECT_EQ(rig.call("splash_ready", "splash").error().text(), "refused: " + refused);
    EXPECT_EQ(rig.desktop.log(), log);
    EXPECT_EQ(splash_shown_at(rig.state.launch).value(), std::nullopt) << refused;
  }
}

TEST_F(LaunchCommandsTest, SplashReadyAnswersThePoisonedLockText) {
  poison(state_.launch);
  EXPECT_EQ(call("splash_ready", "splash").error().text(),
            "poisoned lock: another task failed inside");
}

// splash_can_enter only reads the ready flag and touches no window.
TEST_F(LaunchCommandsTest, SplashCanEnterAnswersWhetherTheWorkspaceIsReady) {
  EXPECT_EQ(call("splash_can_enter", "splash"), json(false));
  state_.launch.ready.store(true);
  EXPECT_EQ(call("splash_can_enter", "splash"), json(true));
  EXPECT_EQ(desktop_.log(), Log{});
}

TEST_F(LaunchCommandsTest, EnterBeforeTheWorkspaceIsReadyIsRefused) {
  EXPECT_EQ(call("splash_enter", "splash").error().text(), "Your workspace is still starting.");
  EXPECT_EQ(desktop_.log(), Log{});
  EXPECT_FALSE(state_.launch.entered.load());
}

// Entry shows and focuses main before closing the splash, and the splash window no longer exists
// afterwards.
TEST_F(LaunchCommandsTest, EnterShowsMainAndClosesTheSplash) {
  state_.launch.ready.store(true);
  EXPECT_EQ(call("splash_enter", "splash"), kNull);
  EXPECT_EQ(desktop_.log(), (Log{"main:show", "main:focus", "splash:close"}));
  EXPECT_TRUE(state_.launch.entered.load());
  EXPECT_EQ(desktop_.window("splash"), nullptr);
}

// These cases show that entered is set once main is shown and focused, so a failed splash close
// still leaves entered true.
TEST_F(LaunchCommandsTest, EnterFailuresAnswerTheirTextAndSetEnteredOnlyOnceMainIsShown) {
  struct Case {
    std::string refused;  // an operation that fails, or "no main" for a missing window
    std::string text;
    Log log;
    bool entered;
  };
  const Case cases[] = {
      {"no main", "The workspace is unavailable.", {}, false},
      {"main:show", "refused: main:show", {"main:show"}, false},
      {"main:focus", "refused: main:focus", {"main:show", "main:focus"}, false},
      {"splash:close", "refused: splash:close", {"main:show", "main:focus", "splash:close"}, true},
  };
  for (const Case& c : cases) {
    LaunchRig rig;
    if (c.refused == "no main") rig.desktop.remove("main");
    rig.desktop.refuse(c.refused);
    rig.state.launch.ready.store(true);
    EXPECT_EQ(rig.call("splash_enter", "splash").error().text(), c.text);
    EXPECT_EQ(rig.desktop.log(), c.log) << c.refused;
    EXPECT_EQ(rig.state.launch.entered.load(), c.entered) << c.refused;
  }
}

// A splash reported eight seconds ago makes the hand-over due at once. It sets ready but not
// entered, since a hand-over is not an entry.
TEST_F(LaunchCommandsTest, FinishLaunchHandsOverOnTheMainThreadEightSecondsAfterTheSplash) {
  splash_reported(seconds(8));
  EXPECT_EQ(finish_launch(), kNull);
  EXPECT_EQ(desktop_.log(), (Log{"main:show", "main:focus", "splash:close"}));
  EXPECT_TRUE(state_.launch.ready.load());
  EXPECT_FALSE(state_.launch.entered.load());
}

TEST_F(LaunchCommandsTest, FinishLaunchWithoutASplashReportHandsOverByTheAppsClock) {
  // Five seconds pass with every reading, so the fifteen come after three.
  desktop_.manual_clock().step_each_reading(seconds(5));
  EXPECT_EQ(finish_launch(), kNull);
  EXPECT_EQ(desktop_.log(), (Log{"main:show", "main:focus", "splash:close"}));
}

// finish_launch sets ready before it starts waiting, so spinning on that flag marks the wait's
// start. The 200 ms timeout shows it is held at seven seconds. Stepping one second per reading
// then brings it to eight.
TEST_F(LaunchCommandsTest, FinishLaunchWaitsWhileTheSplashReportedLessThanEightSecondsAgo) {
  splash_reported(seconds(7));
  std::future<Result<json>> answer = start_finish_launch();
  while (!state_.launch.ready.load()) std::this_thread::yield();
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  desktop_.manual_clock().step_each_reading(seconds(1));
  ASSERT_TRUE(desktop_.serve_until(answer));
  EXPECT_EQ(answer.get(), kNull);
  EXPECT_EQ(desktop_.log(), (Log{"main:show", "main:focus", "splash:close"}));
}

// The entry during the wait does the window work itself. finish_launch then sees entered at its
// next check and answers null without showing main a second time.
TEST_F(LaunchCommandsTest, AnEntryWhileFinishLaunchWaitsEndsItWithoutASecondHandOver) {
  ASSERT_EQ(call("splash_ready", "splash"), kNull);
  std::future<Result<json>> answer = start_finish_launch();
  while (!state_.launch.ready.load()) std::this_thread::yield();
  EXPECT_EQ(call("splash_enter", "splash"), kNull);
  ASSERT_TRUE(desktop_.serve_until(answer));
  EXPECT_EQ(answer.get(), kNull);
  EXPECT_EQ(desktop_.log(),
            (Log{"splash:show", "splash:focus", "main:show", "main:focus", "splash:close"}));
}

// With the splash already gone, the hand-over skips the close and still succeeds.
TEST_F(LaunchCommandsTest, TheHandOverFindsTheSplashAlreadyClosed) {
  splash_reported(seconds(8));
  desktop_.remove("splash");
  EXPECT_EQ(finish_launch(), kNull);
  EXPECT_EQ(desktop_.log(), (Log{"main:show", "main:focus"}));
}

// A second finish_launch hands over again, so main is shown and focused twice. Once entered is
// set, it answers without any window work.
TEST_F(LaunchCommandsTest, ARepeatedFinishLaunchAnswersAtOnce) {
  splash_reported(seconds(8));
  ASSERT_EQ(finish_launch(), kNull);
  EXPECT_EQ(finish_launch(), kNull);  // hands over again: no splash left to close
  state_.launch.entered.store(true);
  EXPECT_EQ(finish_launch(), kNull);  // after an entry: nothing to do
  EXPECT_EQ(desktop_.log(),
            (Log{"main:show", "main:focus", "splash:close", "main:show", "main:focus"}));
}

TEST_F(LaunchCommandsTest, HandOverFailuresAnswerTheirText) {
  struct Case {
    std::string refused;
    std::string text;
    Log log;
  };
  const Case cases[] = {
      {"no main", "The workspace is unavailable.", {}},
      {"main:show", "refused: main:show", {"main:show"}},
      {"main:focus", "refused: main:focus", {"main:show", "main:focus"}},
      {"splash:close", "refused: splash:close", {"main:show", "main:focus", "splash:close"}},
  };
  for (const Case& c : cases) {
    LaunchRig rig;
    // Removing main gives the workspace-unavailable text before any operation is logged. In every
    // case entered stays false, because a hand-over never sets it.
    if (c.refused == "no main") rig.desktop.remove("main");
    rig.desktop.refuse(c.refused);
    ASSERT_TRUE(note_splash_shown(rig.state.launch, kStart - seconds(8)));
    EXPECT_EQ(rig.finish_launch().error().text(), c.text);
    EXPECT_EQ(rig.desktop.log(), c.log) << c.refused;
    EXPECT_FALSE(rig.state.launch.entered.load());
  }
}

// Once the event loop has ended, finish_launch answers the closing text by itself, without the
// test serving any tasks, and no window operation runs.
TEST_F(LaunchCommandsTest, FinishLaunchEndsWhenTheEventLoopHasEnded) {
  splash_reported(seconds(8));
  desktop_.end_loop();
  std::future<Result<json>> answer = start_finish_launch();
  ASSERT_EQ(answer.wait_for(testing_support::kPatience), std::future_status::ready);
  EXPECT_EQ(answer.get().error().text(), "The program is closing.");
  EXPECT_EQ(desktop_.log(), Log{});
}

// Setting program_ending ends the wait at its next check. Only the splash_ready window work
// appears in the log.
TEST_F(LaunchCommandsTest, FinishLaunchStopsWaitingWhenTheProgramEnds) {
  ASSERT_EQ(call("splash_ready", "splash"), kNull);
  std::future<Result<json>> answer = start_finish_launch();
  while (!state_.launch.ready.load()) std::this_thread::yield();
  state_.launch.program_ending.store(true);
  ASSERT_TRUE(desktop_.serve_until(answer));
  EXPECT_EQ(answer.get().error().text(), "The program is closing.");
  EXPECT_EQ(desktop_.log(), (Log{"splash:show", "splash:focus"}));
}

// The wait holds no thread: the one worker runs another command meanwhile.
TEST(LaunchWaitThreads, TheOnlyWorkerRunsAnotherCommandWhileFinishLaunchWaits) {
  FakeDesktop desktop;
  AppState state(desktop);
  Runtime runtime(1, 1);
  std::vector<CommandRow> rows = launch_commands(state, runtime);
  rows.push_back({{"quick", CommandKind::async, {}},
                  CommandHandler([](const CommandCall&) -> Result<json> { return json("quick"); })});
  Dispatcher dispatcher(CommandTable::of(std::move(rows)).value(), runtime);
  auto start = [&dispatcher](std::string name) {
    auto promise = std::make_shared<std::promise<Result<json>>>();
    std::future<Result<json>> answer = promise->get_future();
    dispatcher.dispatch_command(
        Invocation{std::move(name), json::object(), "main", [promise](CommandAnswer given) {
                     promise->set_value(testing_support::value_of(given));
                   }});
    return answer;
  };

  // Seven seconds keeps finish_launch waiting until the clock is stepped below.
  ASSERT_TRUE(note_splash_shown(state.launch, kStart - seconds(7)));
  std::future<Result<json>> launch = start("finish_launch");
  while (!state.launch.ready.load()) std::this_thread::yield();
  std::future<Result<json>> quick = start("quick");
  // The quick command can only answer if the pending wait is not occupying the runtime's one
  // worker. The zero-second wait that follows polls that launch is still pending.
  ASSERT_EQ(quick.wait_for(testing_support::kPatience), std::future_status::ready);
  EXPECT_EQ(quick.get(), json("quick"));
  EXPECT_EQ(launch.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  desktop.manual_clock().step_each_reading(seconds(1));
  ASSERT_TRUE(desktop.serve_until(launch));
  EXPECT_EQ(launch.get(), kNull);
}

// The runtime's shutdown does not wait out the fifteen seconds: the waiting
// finish_launch answers at once, even before the program marks its end.
TEST(LaunchWaitThreads, TheRuntimesShutdownEndsAWaitingFinishLaunch) {
  std::future<Result<json>> answer;
  {
    auto rig = std::make_unique<LaunchRig>();
    answer = rig->start("finish_launch");
    while (!rig->state.launch.ready.load()) std::this_thread::yield();
    // The rig is destroyed on another thread, so the test thread can bound the wait with kPatience
    // instead of blocking on the runtime's join. The jthread is joined at the end of the block.
    std::jthread shutdown([rig = std::move(rig)]() mutable { rig.reset(); });
    ASSERT_EQ(answer.wait_for(testing_support::kPatience), std::future_status::ready);
  }
  EXPECT_EQ(answer.get().error().text(), "The program is closing.");
}

// With the lock poisoned, ready is still set before the failure surfaces, and no window operation
// runs.
TEST_F(LaunchCommandsTest, FinishLaunchAnswersThePoisonedLockTextOnceReady) {
  poison(state_.launch);
  EXPECT_EQ(finish_launch().error().text(), "poisoned lock: another task failed inside");
  EXPECT_TRUE(state_.launch.ready.load());
  EXPECT_EQ(desktop_.log(), Log{});
}

}  // namespace
}  // namespace orvane
