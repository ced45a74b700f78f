/*
 * Tests the Dispatcher, which takes an Invocation of name, arguments, window and reply, finds the
 * command in its CommandTable, decodes the arguments against the row and answers the reply once.
 * The first suite binds each of the program's specs to a counting handler. It checks argument
 * texts, lookup by exact name and dispatch_or_reject's not-found answer. The second builds small
 * tables to check threads: sync commands answer on the caller before dispatch_command returns,
 * async ones decode and run on a worker, waiting ones leave that worker free, and later handlers
 * answer from elsewhere. The last suite throws from handlers and checks the error text and whether
 * the session lock is left poisoned.
 */
#include "app/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/workspace.h"
#include "base/command_texts.h"
#include "core/app/command_harness.h"
#include "core/app/gate.h"
#include "text/call_json.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::Gate;
using testing_support::kPatience;
using testing_support::ready_in_time;

// Catches the answer of one call, the number of times it came and the thread
// it came from.
class ReplyProbe {
 public:
  // The reply captures the shared State, not the probe, so it stays usable after the probe is gone
  // and every copy counts into the same calls. Only the first call passes its answer on; later
  // ones return after counting, which keeps set_value to a single call, since a second would
  // throw. The thread is stored before set_value, so a test that saw the future ready also sees
  // it.
  CommandReply reply() const {
    return [state = state_](Result<JsonAnswer> answer) {
      if (++state->calls > 1) return;
      state->thread = std::this_thread::get_id();
      state->promise.set_value(std::move(answer));
    };
  }
  // A zero wait: true only if the answer is already there, which is how tests check that a sync
  // command answered before dispatch_command returned.
  bool answered_now() const {
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // Blocks for up to kPatience; for answers that come from a worker or a timer.
  bool answered_in_time() const {
    return future_.wait_for(kPatience) == std::future_status::ready;
  }
  // Only after an answer came: as a value, or exactly as the reply got it.
  Result<json> answer() const { return testing_support::value_of(future_.get()); }
  const Result<JsonAnswer>& answer_as_given() const { return future_.get(); }
  std::thread::id thread() const { return state_->thread; }
  // Counts every call of the reply, ignored ones included, so a test can see an extra answer.
  int calls() const { return state_->calls.load(); }

 private:
  struct State {
    std::atomic<int> calls{0};
    std::thread::id thread;
    std::promise<Result<JsonAnswer>> promise;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  // A shared_future, so answer() may be called more than once on one probe, as tests do when they
  // check has_value and then the error text.
  std::shared_future<Result<JsonAnswer>> future_ = state_->promise.get_future().share();
};

// The window defaults to "main", the one most tests call from.
Invocation call(std::string name, json args, const ReplyProbe& probe,
                std::string window = "main") {
  return Invocation{std::move(name), std::move(args), std::move(window), probe.reply()};
}

// ---------------------------------------------------------------------------
// Texts and decoding on the program's own commands, each with a handler
// that only counts its runs.

// The specs of the program's table.
std::vector<CommandSpec> standard_specs() {
  // Builds a throwaway state and table on a clock-only desktop just to read the specs; the
  // handlers bound there never run.
  testing_support::ClockOnlyDesktop desktop;
  AppState state(desktop);
  Runtime runtime(1, 1);
  return standard_command_table(state, runtime).value().specs();
}

// Each of the program's specs is bound to a handler that only counts, so what is checked is the
// dispatcher's decoding and texts, not what the commands do.
class StandardTableDispatch : public testing::Test {
 protected:
  CommandTable bind_every_command() {
    std::vector<CommandRow> rows;
    for (CommandSpec& spec : standard_specs()) {
      // Answers {"ran": name} so a test can tell which command ran, and bumps runs_ so it can tell
      // whether decoding let any handler run at all.
      CommandHandler count = [this, name = spec.name](const CommandCall&) -> Result<json> {
        ++runs_;
        return json{{"ran", name}};
      };
      rows.push_back({std::move(spec), std::move(count)});
    }
    // value() throws if the program's specs make a faulty table, failing the fixture.
    return CommandTable::of(std::move(rows)).value();
  }

  // Dispatches and waits for the answer, whichever kind the command is.
  Result<json> answer_of(const std::string& name, const json& args) {
    ReplyProbe probe;
    // Known names must be handled; the answer may be an error, but there must be one, and exactly
    // one.
    EXPECT_TRUE(dispatcher_.dispatch_command(call(name, args, probe))) << name;
    if (!probe.answered_in_time()) return fail("no answer");
    EXPECT_EQ(probe.calls(), 1);
    return probe.answer();
  }

  // runs_ and runtime_ are declared before dispatcher_, so both exist when dispatcher_ is built
  // from them and outlive it, since members are destroyed in reverse order.
  std::atomic<int> runs_{0};
  Runtime runtime_{2, 1};
  Dispatcher dispatcher_{bind_every_command(), runtime_};
};

struct TextCase {
  const char* label;
  const char* command;
  const char* args;                     // JSON text
  std::optional<std::string> rejected;  // absent: the handler runs
};

// Lets googletest name each case by its label in test output.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.label; }

class StandardTableTexts : public StandardTableDispatch,
                           public testing::WithParamInterface<TextCase> {
 protected:
  // A rejected call must answer the exact text and leave runs_ at 0; an accepted one must answer
  // {"ran": command} after exactly one run.
  void expect_answer(const json& args) {
    const TextCase& c = GetParam();
    const Result<json> answer = answer_of(c.command, args);
    if (c.rejected) {
      ASSERT_FALSE(answer.has_value()) << answer->dump();
      EXPECT_EQ(answer.error().text(), *c.rejected);
      EXPECT_EQ(runs_.load(), 0);
    } else {
      ASSERT_TRUE(answer.has_value()) << answer.error().text();
      EXPECT_EQ(*answer, (json{{"ran", c.command}}));
      EXPECT_EQ(runs_.load(), 1);
    }
  }
};

TEST_P(StandardTableTexts, AnswerTheTextAndRunTheHandlerOnlyForGoodArguments) {
  // The arguments as nlohmann parses them.
  expect_answer(json::parse(GetParam().args));
}

// The desktop layers read a call's text with the call reader, which keeps a
// byte array as bytes: the answers are the same.
TEST_P(StandardTableTexts, AnswerTheSameForTheArgumentsAsTheLayersReadThem) {
  // The arguments are wrapped as the value of "args" in a call object and read back from there, so
  // they pass through the same reader the desktop layers use.
  Result<json> call = parse_call_json(std::string(R"({"args":)") + GetParam().args + "}");
  ASSERT_TRUE(call.has_value()) << call.error().text();
  expect_answer((*call)["args"]);
}

// Some cases show rules rather than types. For export_report given only {"filename": 7}, the
// missing bytes is named and not the wrong filename, since keys are checked in row order.
// auth_cloud_signup names category when only it is missing, and a non-object such as ["id"] is
// answered as missing its first key. 1e2 is named as 100.0. A command with no argument rows
// accepts anything, null included.
INSTANTIATE_TEST_SUITE_P(
    Calls, StandardTableTexts,
    testing::Values(
        TextCase{"backup_run without force", "backup_run", "{}",
                 "invalid args `force` for command `backup_run`: "
                 "command backup_run missing required key force"},
        TextCase{"borderless given as yes", "set_access_window", R"({"borderless": "yes"})",
                 "invalid args `borderless` for command `set_access_window`: "
                 "expected a boolean, found the string \"yes\""},
        TextCase{"a number for a string", "access_window_action", R"({"action": 3})",
                 "invalid args `action` for command `access_window_action`: "
                 "expected a string, found the number 3"},
        TextCase{"byte 256", "export_customer_pass", R"({"bytes": [1, 256]})",
                 "invalid args `bytes` for command `export_customer_pass`: "
                 "expected a byte (0 to 255), found the number 256 at index 1"},
        TextCase{"byte -1", "export_report", R"({"bytes": [-1], "filename": "r.pdf"})",
                 "invalid args `bytes` for command `export_report`: "
                 "expected a byte (0 to 255), found the number -1 at index 0"},
        TextCase{"byte 1.5", "export_report", R"({"bytes": [1.5], "filename": "r.pdf"})",
                 "invalid args `bytes` for command `export_report`: "
                 "expected a byte (0 to 255), found the number 1.5 at index 0"},
        TextCase{"byte x", "export_report", R"({"bytes": ["x"], "filename": "r.pdf"})",
                 "invalid args `bytes` for command `export_report`: "
                 "expected a byte (0 to 255), found the string \"x\" at index 0"},
        TextCase{"bytes not an array", "export_customer_pass", R"({"bytes": "AAEC"})",
                 "invalid args `bytes` for command `export_customer_pass`: expected an "
                 "array of bytes (integers 0 to 255), found the string \"AAEC\""},
        TextCase{"first missing key in row order", "export_report",
                 R"({"filename": 7})",
                 "invalid args `bytes` for command `export_report`: "
                 "command export_report missing required key bytes"},
        TextCase{"last key of a long row", "auth_cloud_signup",
                 R"({"name": "A", "email": "a@b.c", "password": "p", "phone": "1",
                     "businessName": "B"})",
                 "invalid args `category` for command `auth_cloud_signup`: "
                 "command auth_cloud_signup missing required key category"},
        // Its command reads a record, its type as a whole included.
        TextCase{"a record goes to its command as it came", "backup_configure",
                 R"({"settings": "daily"})", std::nullopt},
        TextCase{"arguments not an object", "backup_restore", R"(["id"])",
                 "invalid args `id` for command `backup_restore`: "
                 "command backup_restore missing required key id"},
        TextCase{"extra keys ignored", "backup_run", R"({"force": false, "extra": [1]})",
                 std::nullopt},
        TextCase{"case of keys matters", "backup_run", R"({"Force": true})",
                 "invalid args `force` for command `backup_run`: "
                 "command backup_run missing required key force"},
        TextCase{"any takes null", "save_bookings", R"({"data": null})", std::nullopt},
        TextCase{"async any takes a document", "export_backup",
                 R"({"data": {"staff": []}})", std::nullopt},
        TextCase{"async bytes at the limits", "export_report",
                 R"({"bytes": [0, 255], "filename": ""})", std::nullopt},
        TextCase{"no bytes", "export_customer_pass", R"({"bytes": []})", std::nullopt},
        TextCase{"byte 1e2", "export_customer_pass", R"({"bytes": [1e2]})",
                 "invalid args `bytes` for command `export_customer_pass`: "
                 "expected a byte (0 to 255), found the number 100.0 at index 0"},
        TextCase{"byte null", "export_customer_pass", R"({"bytes": [0, null]})",
                 "invalid args `bytes` for command `export_customer_pass`: "
                 "expected a byte (0 to 255), found null at index 1"},
        TextCase{"byte object", "export_customer_pass", R"({"bytes": [{}]})",
                 "invalid args `bytes` for command `export_customer_pass`: "
                 "expected a byte (0 to 255), found an object at index 0"},
        TextCase{"bytes for a string", "export_report", R"({"bytes": [1], "filename": [2]})",
                 "invalid args `filename` for command `export_report`: "
                 "expected a string, found an array"},
        TextCase{"bytes for any", "export_backup", R"({"data": [1, 2]})", std::nullopt},
        TextCase{"no arguments ignores the object", "splash_ready",
                 R"({"anything": 1})", std::nullopt},
        TextCase{"no arguments ignores a non-object", "finish_launch", "null",
                 std::nullopt}));

// The empty object lacks keys many commands require; those still pass, as a missing-key error is
// an answer too.
TEST_F(StandardTableDispatch, EveryCommandIsHandledWhenBound) {
  for (const CommandSpec& spec : standard_specs()) {
    ReplyProbe probe;
    EXPECT_TRUE(dispatcher_.dispatch_command(call(spec.name, json::object(), probe)))
        << spec.name;
    EXPECT_TRUE(probe.answered_in_time()) << spec.name;
  }
}

TEST_F(StandardTableDispatch, UnknownNamesAreNotHandled) {
  // Near misses of backup_run by case and spacing, besides a plain unknown name and the empty
  // name.
  for (const char* name : {"no_such_command", "Backup_Run", "BACKUP_RUN", "backup_run ",
                           ""}) {
    ReplyProbe probe;
    Invocation invocation = call(name, json::object({{"force", true}}), probe);
    EXPECT_FALSE(dispatcher_.dispatch_command(std::move(invocation))) << name;
    // Left untouched so the caller can still answer it.
    EXPECT_EQ(invocation.name, name);
    ASSERT_TRUE(invocation.reply);
    // No answer was given either: the reply is still the caller's to use.
    EXPECT_EQ(probe.calls(), 0) << name;
  }
  // The arguments were valid for backup_run, yet no handler ran for any near miss.
  EXPECT_EQ(runs_.load(), 0);
}

TEST_F(StandardTableDispatch, RejectingAnswersTheNotFoundText) {
  ReplyProbe unknown;
  // Unknown names are answered at once with the not-found text, which keeps the name as given.
  dispatcher_.dispatch_or_reject(call("Backup_Run", json::object(), unknown));
  ASSERT_TRUE(unknown.answered_now());
  ASSERT_FALSE(unknown.answer().has_value());
  EXPECT_EQ(unknown.answer().error().text(), "Command Backup_Run not found");

  ReplyProbe known;
  // A known sync command goes through as dispatch_command would take it and answers once.
  dispatcher_.dispatch_or_reject(call("backup_run", json{{"force", true}}, known));
  ASSERT_TRUE(known.answered_now());
  EXPECT_TRUE(known.answer().has_value());
  EXPECT_EQ(known.calls(), 1);
}

// ---------------------------------------------------------------------------
// Threads, locks and failures on a table the tests build.

class DispatchThreads : public testing::Test {
 protected:
  using Handler = CommandHandler;

  void add(const std::string& name, CommandKind kind, std::vector<ArgSpec> args,
           Handler handler) {
    // Asserts the row was accepted, under the same rules CommandTable::add applies everywhere.
    ASSERT_TRUE(table_.add({{name, kind, std::move(args)}, std::move(handler)}).has_value());
  }

  // Moves table_ into the dispatcher, so every add must come before this, and it is called once
  // per test.
  Dispatcher start() { return Dispatcher(std::move(table_), runtime_); }

  // A command that takes the session lock and answers whether the async
  // holder had finished its locked section before this one got the lock.
  Handler locked_reader(Gate& about_to_lock) {
    // The gate opens before the lock is taken, so a test knows the reader has reached the lock
    // even while it still waits for it. A failed lock_state answers its error, such as the busy
    // text on a poisoned session; otherwise the answer tells whether the holder set
    // holder_finished_ before letting go.
    return [this, &about_to_lock](const CommandCall&) -> Result<json> {
      about_to_lock.open();
      auto guard = lock_state(workspace_);
      if (!guard) return fail(guard.error());
      return json(holder_finished_.load());
    };
  }

  // Holds the session lock that handlers take with lock_state; tests read whether it is poisoned.
  Workspace workspace_;
  // Written by a holding handler on a worker and read by a reader on another thread, hence atomic.
  std::atomic<bool> holder_finished_{false};
  // Gates each test names for its own purpose, as the lock test does with holding, release and
  // about-to-lock.
  Gate first_, second_, third_;
  CommandTable table_;
  Runtime runtime_{2, 1};
};

TEST_F(DispatchThreads, SyncCommandsAnswerOnTheCallingThreadBeforeReturning) {
  std::thread::id ran_on;
  // The handler writes ran_on by reference while dispatch_command runs, before the test reads it.
  add("probe", CommandKind::sync, {}, [&](const CommandCall&) -> Result<json> {
    ran_on = std::this_thread::get_id();
    return json("done");
  });
  Dispatcher dispatcher = start();
  ReplyProbe probe;
  ASSERT_TRUE(dispatcher.dispatch_command(call("probe", json::object(), probe)));
  // No wait: the answer must already be in when dispatch_command returns.
  ASSERT_TRUE(probe.answered_now());
  EXPECT_EQ(probe.answer(), json("done"));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  // The reply too is called on the caller, not handed to another thread.
  EXPECT_EQ(probe.thread(), std::this_thread::get_id());
}

TEST_F(DispatchThreads, SyncArgumentErrorsAnswerBeforeReturning) {
  add("probe", CommandKind::sync, {{"flag", ArgType::boolean}},
      [](const CommandCall&) -> Result<json> { return json(); });
  Dispatcher dispatcher = start();
  ReplyProbe probe;
  // 1 is a number, not a boolean, so decoding refuses it and the handler never runs.
  ASSERT_TRUE(dispatcher.dispatch_command(call("probe", json{{"flag", 1}}, probe)));
  ASSERT_TRUE(probe.answered_now());
  EXPECT_EQ(probe.answer().error().text(),
            "invalid args `flag` for command `probe`: expected a boolean, found the number 1");
}

TEST_F(DispatchThreads, AsyncCommandsRunAndDecodeOnAWorker) {
  const auto caller = std::this_thread::get_id();
  // A promise rather than a plain variable, since the handler writes from a worker and the test
  // must wait for it.
  std::promise<std::thread::id> ran_on;
  auto ran_on_future = ran_on.get_future();
  add("probe", CommandKind::async, {{"flag", ArgType::boolean}},
      [&](const CommandCall& c) -> Result<json> {
        ran_on.set_value(std::this_thread::get_id());
        return json(c.args.boolean("flag"));
      });
  Dispatcher dispatcher = start();

  ReplyProbe good;
  // flag true decodes, and the handler answers what it read.
  ASSERT_TRUE(dispatcher.dispatch_command(call("probe", json{{"flag", true}}, good)));
  ASSERT_TRUE(good.answered_in_time());
  EXPECT_EQ(good.answer(), json(true));
  ASSERT_EQ(ran_on_future.wait_for(kPatience), std::future_status::ready);
  EXPECT_NE(ran_on_future.get(), caller);
  EXPECT_NE(good.thread(), caller);

  // The bad call's answer comes from the task, where decoding happens.
  ReplyProbe bad;
  // An empty object lacks flag.
  ASSERT_TRUE(dispatcher.dispatch_command(call("probe", json::object(), bad)));
  ASSERT_TRUE(bad.answered_in_time());
  EXPECT_EQ(bad.answer().error().text(),
            "invalid args `flag` for command `probe`: command probe missing required key flag");
  EXPECT_NE(bad.thread(), caller);
}

TEST_F(DispatchThreads, HandlersSeeTheCallingWindow) {
  // Each handler answers the window of its own call.
  add("sync_probe", CommandKind::sync, {},
      [](const CommandCall& c) -> Result<json> { return json(c.window); });
  add("async_probe", CommandKind::async, {},
      [](const CommandCall& c) -> Result<json> { return json(c.window); });
  Dispatcher dispatcher = start();
  for (const char* command : {"sync_probe", "async_probe"}) {
    // Both windows are tried for each kind, so a right answer cannot come from a fixed value.
    for (const char* window : {"main", "splash"}) {
      ReplyProbe probe;
      ASSERT_TRUE(dispatcher.dispatch_command(call(command, json::object(), probe, window)));
      ASSERT_TRUE(probe.answered_in_time());
      EXPECT_EQ(probe.answer(), json(window)) << command;
    }
  }
}

// A command that waits for the user outside the program must never keep the
// only worker from the other commands.
TEST(DispatchWaiting, RunsOnTheBlockingPoolAndLeavesTheWorkerFree) {
  // A single worker, so the test fails unless the waiting command runs somewhere else.
  Runtime runtime(1, 1);
  CommandTable table;
  Gate browser_came_back;
  ASSERT_TRUE(table.add({{"sign_in", CommandKind::waiting, {}},
                         CommandHandler([&](const CommandCall&) -> Result<json> {
                           // Blocks until the test opens the gate, which it does only after quick
                           // has answered.
                           if (!browser_came_back.opens_in_time()) return fail("never came back");
                           return json("signed in");
                         })})
                  .has_value());
  ASSERT_TRUE(table.add({{"quick", CommandKind::async, {}},
                         CommandHandler([](const CommandCall&) -> Result<json> { return json(1); })})
                  .has_value());
  Dispatcher dispatcher(std::move(table), runtime);

  ReplyProbe waiting;
  ReplyProbe quick;
  ASSERT_TRUE(dispatcher.dispatch_command(call("sign_in", json::object(), waiting)));
  ASSERT_TRUE(dispatcher.dispatch_command(call("quick", json::object(), quick)));
  // quick can only answer in time if sign_in is not holding the one worker.
  ASSERT_TRUE(quick.answered_in_time());
  EXPECT_EQ(quick.answer(), json(1));

  browser_came_back.open();
  ASSERT_TRUE(waiting.answered_in_time());
  EXPECT_EQ(waiting.answer(), json("signed in"));
}

// A later handler returns at once and answers from a timer, so the only
// worker is free for other commands while it waits.
TEST(DispatchLater, AnswersFromATimerWhileTheOnlyWorkerRunsOtherCommands) {
  Runtime runtime(1, 1);
  Gate quick_answered;
  CommandTable table;
  // The handler schedules a timer and returns at once; the copy of answer captured by the timer
  // keeps the answer pending after the handler's own copy is gone.
  ASSERT_TRUE(table.add({{"wait", CommandKind::async, {}},
                         LaterCommandHandler([&](const CommandCall&, LaterAnswer answer) {
                           runtime.run_after(std::chrono::milliseconds(1), [&, answer] {
                             // Answers "waited" only if quick answered while this was pending, and
                             // "alone" if the gate times out.
                             answer(quick_answered.opens_in_time() ? json("waited")
                                                                   : json("alone"));
                           });
                         })})
                  .has_value());
  ASSERT_TRUE(table.add({{"quick", CommandKind::async, {}},
                         CommandHandler([](const CommandCall&) -> Result<json> { return json(1); })})
                  .has_value());
  Dispatcher dispatcher(std::move(table), runtime);

  ReplyProbe waiting, quick;
  ASSERT_TRUE(dispatcher.dispatch_command(call("wait", json::object(), waiting)));
  ASSERT_TRUE(dispatcher.dispatch_command(call("quick", json::object(), quick)));
  ASSERT_TRUE(quick.answered_in_time());
  // Opened only after quick answered, so "waited" shows quick ran while wait still owed its
  // answer.
  quick_answered.open();
  ASSERT_TRUE(waiting.answered_in_time());
  EXPECT_EQ(waiting.answer(), json("waited"));
  EXPECT_EQ(waiting.calls(), 1);
}

// However a later handler ends, the page gets exactly one answer.
TEST(DispatchLater, ThrowingOrDroppingTheAnswerStillAnswersOnce) {
  // Each case is added as a sync row, so all three must answer before dispatch_command returns.
  struct Case {
    const char* name;
    LaterCommandHandler handler;
    const char* text;
  };
  // A throw before any answer gives "Unexpected error: " with the message; a handler that answers
  // then throws keeps its own answer; one that drops its LaterAnswer unanswered gives a text
  // naming its command.
  const Case cases[] = {
      {"throws_first",
       [](const CommandCall&, LaterAnswer) { throw std::runtime_error("broken"); },
       "Unexpected error: broken"},
      {"answers_then_throws",
       [](const CommandCall&, LaterAnswer answer) {
         // This answer stands; the exception after it is not turned into a second answer.
         answer(fail("answered"));
         throw std::runtime_error("too late");
       },
       "answered"},
      {"drops_it", [](const CommandCall&, LaterAnswer) {},
       "Unexpected error: the command drops_it ended without answering"},
  };
  CommandTable table;
  for (const Case& c : cases) {
    // Copies each handler into the table, leaving cases intact for the loop that dispatches them.
    ASSERT_TRUE(table.add({{c.name, CommandKind::sync, {}}, c.handler}).has_value());
  }
  Runtime runtime(1, 1);
  Dispatcher dispatcher(std::move(table), runtime);
  for (const Case& c : cases) {
    ReplyProbe probe;
    ASSERT_TRUE(dispatcher.dispatch_command(call(c.name, json::object(), probe)));
    ASSERT_TRUE(probe.answered_now()) << c.name;
    EXPECT_EQ(probe.answer().error().text(), c.text);
    EXPECT_EQ(probe.calls(), 1) << c.name;
  }
}

// Each call waits until both of its round have started, which only succeeds
// when they run side by side. Every round meets at a fresh gate.
TEST_F(DispatchThreads, TwoAsyncCommandsStartedTogetherBothAnswer) {
  std::atomic<int> started{0};
  std::atomic<Gate*> meeting{nullptr};
  // The second starter opens the round's gate and each call then waits on it, so if only one ran
  // at a time, the first would time out and answer "ran alone".
  Handler meet = [&started, &meeting](const CommandCall& c) -> Result<json> {
    Gate* gate = meeting.load();
    if (++started == 2) gate->open();
    if (!ready_in_time(gate->waiter())) return fail("ran alone");
    return json(c.args.string("who"));
  };
  add("meet", CommandKind::async, {{"who", ArgType::string}}, meet);
  add("meet_too", CommandKind::async, {{"who", ArgType::string}}, meet);
  Dispatcher dispatcher = start();

  struct Round {
    const char* second;
    Gate* gate;
  };
  // The same command twice, then two different ones.
  for (const Round& round : {Round{"meet", &first_}, Round{"meet_too", &second_}}) {
    started = 0;
    // Reset and set before either call is dispatched, so both handlers of a round count from zero
    // and see that round's gate.
    meeting = round.gate;
    ReplyProbe a, b;
    ASSERT_TRUE(dispatcher.dispatch_command(call("meet", json{{"who", "a"}}, a)));
    ASSERT_TRUE(dispatcher.dispatch_command(call(round.second, json{{"who", "b"}}, b)));
    ASSERT_TRUE(a.answered_in_time());
    ASSERT_TRUE(b.answered_in_time());
    EXPECT_EQ(a.answer(), json("a")) << round.second;
    EXPECT_EQ(b.answer(), json("b")) << round.second;
  }
}

// The holder keeps the lock until release opens; the reader, a sync command dispatched from
// another thread, must block inside dispatch_command until then.
TEST_F(DispatchThreads, SyncCommandWaitsForTheSessionLockAnAsyncCommandHolds) {
  Gate& holding = first_;
  Gate& release = second_;
  Gate& sync_about_to_lock = third_;
  add("hold_lock", CommandKind::async, {}, [&](const CommandCall&) -> Result<json> {
    auto guard = lock_state(workspace_);
    if (!guard) return fail(guard.error());
    holding.open();
    if (!ready_in_time(release.waiter())) return fail("never released");
    // Set while the guard is still held, since it is released only when the handler returns; a
    // reader that gets the lock afterwards must see true.
    holder_finished_ = true;
    return json("released");
  });
  add("read_locked", CommandKind::sync, {}, locked_reader(sync_about_to_lock));
  Dispatcher dispatcher = start();

  ReplyProbe holder, reader;
  ASSERT_TRUE(dispatcher.dispatch_command(call("hold_lock", json::object(), holder)));
  // The reader is started only once the holder has the lock, so it cannot win the lock first.
  ASSERT_TRUE(holding.opens_in_time());
  {
    // Stands in for the main thread, which the sync command blocks.
    std::jthread main_thread([&] {
      dispatcher.dispatch_command(call("read_locked", json::object(), reader));
    });
    // The reader has reached the lock; opening release now lets the holder finish.
    ASSERT_TRUE(sync_about_to_lock.opens_in_time());
    EXPECT_FALSE(reader.answered_now());
    release.open();
  }
  // The jthread joined at the end of the block, so the sync dispatch has returned and its answer
  // must be in.
  ASSERT_TRUE(reader.answered_now());
  // true: the reader got the lock only after the holder had finished.
  EXPECT_EQ(reader.answer(), json(true));
  ASSERT_TRUE(holder.answered_in_time());
  EXPECT_EQ(holder.answer(), json("released"));
  // Nothing threw while the lock was held, so the session is still usable.
  EXPECT_FALSE(workspace_.session.poisoned());
}

// Tasks keep their command alive, so the dispatcher may go away first.
TEST_F(DispatchThreads, AsyncCommandsOutliveTheDispatcher) {
  // The task waits on first_, which the test opens only after the dispatcher is destroyed.
  add("slow", CommandKind::async, {{"who", ArgType::string}},
      [this](const CommandCall& c) -> Result<json> {
        if (!ready_in_time(first_.waiter())) return fail("never released");
        return json(c.args.string("who"));
      });
  ReplyProbe probe;
  {
    Dispatcher dispatcher = start();
    ASSERT_TRUE(dispatcher.dispatch_command(call("slow", json{{"who", "late"}}, probe)));
  }
  // The dispatcher is gone; the task still runs to its answer, with runtime_ and the probe still
  // alive.
  first_.open();
  ASSERT_TRUE(probe.answered_in_time());
  EXPECT_EQ(probe.answer(), json("late"));
}

TEST_F(DispatchThreads, ResultsAnswerAsTheyAre) {
  add("nothing", CommandKind::sync, {},
      [](const CommandCall&) -> Result<json> { return json(); });
  add("record", CommandKind::async, {},
      [](const CommandCall&) -> Result<json> {
        // An async record with a null member, answered as a JSON value.
        return json{{"phase", "idle"}, {"progress", 0.5}, {"notes", nullptr}};
      });
  add("refuse", CommandKind::sync, {},
      [](const CommandCall&) -> Result<json> { return fail("Storage limit exceeded"); });
  Dispatcher dispatcher = start();

  ReplyProbe nothing, record, refuse;
  dispatcher.dispatch_command(call("nothing", json::object(), nothing));
  dispatcher.dispatch_command(call("record", json::object(), record));
  dispatcher.dispatch_command(call("refuse", json::object(), refuse));
  ASSERT_TRUE(nothing.answered_in_time());
  ASSERT_TRUE(record.answered_in_time());
  ASSERT_TRUE(refuse.answered_in_time());
  // A null result answers as JSON null, not as an error.
  EXPECT_EQ(nothing.answer()->dump(), "null");
  // The keys come back sorted as notes, phase, progress, as nlohmann orders an object, while the
  // handler wrote phase, progress, notes.
  EXPECT_EQ(record.answer()->dump(), R"({"notes":null,"phase":"idle","progress":0.5})");
  // A failed Result keeps its text unchanged, with no prefix.
  EXPECT_EQ(refuse.answer().error().text(), "Storage limit exceeded");
}

// A command that wrote its answer as JSON text: key order, number spelling
// and escapes must reach the reply as written, whatever thread it ran on.
TEST_F(DispatchThreads, TextAnswersReachTheReplyByteForByte) {
  // Parsing and dumping this again would sort the keys to alpha, name, zone and write 1.50 as 1.5,
  // so an exact match shows the text went through unparsed.
  constexpr std::string_view kText = R"({"zone":1.50,"alpha":[true,null],"name":"Zo\u00eb"})";
  const std::vector<std::pair<std::string, CommandKind>> kinds{
      {"sync_text", CommandKind::sync},
      {"async_text", CommandKind::async},
      {"waiting_text", CommandKind::waiting}};
  for (const auto& [name, kind] : kinds) {
    // The handler returns a JsonAnswer itself, not a json value.
    add(name, kind, {}, [kText](const CommandCall&) -> Result<JsonAnswer> {
      return JsonAnswer::from_text(std::string(kText));
    });
  }
  Dispatcher dispatcher = start();
  for (const auto& [name, kind] : kinds) {
    ReplyProbe probe;
    ASSERT_TRUE(dispatcher.dispatch_command(call(name, json::object(), probe)));
    ASSERT_TRUE(probe.answered_in_time()) << name;
    // answer() would parse the text with value_of; answer_as_given keeps it as the reply got it.
    const Result<JsonAnswer>& answer = probe.answer_as_given();
    ASSERT_TRUE(answer.has_value()) << name << ": " << answer.error().text();
    EXPECT_TRUE(answer->is_text()) << name;
    EXPECT_EQ(answer->text(), kText) << name;
    EXPECT_EQ(probe.calls(), 1) << name;
  }
}

// The reply throws as a closed bridge would; dispatch_command must still return and report the
// call as handled.
TEST_F(DispatchThreads, AThrowingReplyDoesNotEscapeTheDispatcher) {
  add("probe", CommandKind::sync, {},
      [](const CommandCall&) -> Result<json> { return json(); });
  Dispatcher dispatcher = start();
  Invocation invocation{"probe", json::object(), "main",
                        [](Result<JsonAnswer>) { throw std::runtime_error("bridge closed"); }};
  bool handled = false;
  EXPECT_NO_THROW(handled = dispatcher.dispatch_command(std::move(invocation)));
  EXPECT_TRUE(handled);
}

// ---------------------------------------------------------------------------
// Handlers that throw while holding the session lock.

struct SilentFailure : std::exception {
  // An exception whose message is empty; it gets the same generic text as a throw of a
  // non-exception value.
  const char* what() const noexcept override { return ""; }
};

struct ThrowCase {
  const char* label;
  CommandKind kind;
  // Takes captureless lambdas, which convert to a plain function pointer; it is called inside the
  // locked section.
  void (*raise)();
  const char* expected;
};

void PrintTo(const ThrowCase& c, std::ostream* out) { *out << c.label; }

class ThrowingHandlers : public DispatchThreads,
                         public testing::WithParamInterface<ThrowCase> {};

// The handler throws while it holds the session lock; afterwards the session must be poisoned, and
// a command that tries to lock it answers the busy text at once instead of blocking.
TEST_P(ThrowingHandlers, AnswerAnErrorTextAndPoisonTheSessionLock) {
  const ThrowCase& c = GetParam();
  add("crash", c.kind, {}, [this, raise = c.raise](const CommandCall&) -> Result<json> {
    // Takes the lock before raising, so the throw happens with the guard held.
    auto guard = lock_state(workspace_);
    if (!guard) return fail(guard.error());
    raise();
    return json("not reached");
  });
  add("read_locked", CommandKind::sync, {}, locked_reader(first_));
  Dispatcher dispatcher = start();

  ReplyProbe crash;
  ASSERT_TRUE(dispatcher.dispatch_command(call("crash", json::object(), crash)));
  ASSERT_TRUE(crash.answered_in_time());
  ASSERT_FALSE(crash.answer().has_value());
  // The text depends on what was thrown: its message after "Unexpected error: ", or a generic text
  // naming the command when there is no message.
  EXPECT_EQ(crash.answer().error().text(), c.expected);
  EXPECT_EQ(crash.calls(), 1);

  EXPECT_TRUE(workspace_.session.poisoned());
  ReplyProbe later;
  ASSERT_TRUE(dispatcher.dispatch_command(call("read_locked", json::object(), later)));
  // Answered at once: the poisoned lock fails instead of blocking the sync reader.
  ASSERT_TRUE(later.answered_now());
  EXPECT_EQ(later.answer().error().text(), kWorkspaceBusyText);
}

// The misread argument shows a handler asking CommandArgs for a key not in its row: that throws,
// and is answered like any other thrown message.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ThrowingHandlers,
    testing::Values(
        ThrowCase{"sync runtime_error", CommandKind::sync,
                  [] { throw std::runtime_error("disk on fire"); },
                  "Unexpected error: disk on fire"},
        ThrowCase{"async runtime_error", CommandKind::async,
                  [] { throw std::runtime_error("disk on fire"); },
                  "Unexpected error: disk on fire"},
        ThrowCase{"sync int", CommandKind::sync, [] { throw 42; },
                  "Unexpected error: the command crash failed"},
        ThrowCase{"async int", CommandKind::async, [] { throw 42; },
                  "Unexpected error: the command crash failed"},
        ThrowCase{"exception without a message", CommandKind::async,
                  [] { throw SilentFailure(); },
                  "Unexpected error: the command crash failed"},
        ThrowCase{"misread argument", CommandKind::sync,
                  [] { (void)CommandArgs().string("missing"); },
                  "Unexpected error: command argument `missing` is not in the "
                  "command's row"}));

// The throw happens before any lock is taken, so the session stays unpoisoned and the next locked
// read succeeds.
TEST_F(DispatchThreads, AThrowingHandlerWithoutTheLockLeavesItUsable) {
  add("crash", CommandKind::sync, {},
      [](const CommandCall&) -> Result<json> { throw std::runtime_error("boom"); });
  add("read_locked", CommandKind::sync, {}, locked_reader(first_));
  Dispatcher dispatcher = start();

  ReplyProbe crash, later;
  dispatcher.dispatch_command(call("crash", json::object(), crash));
  ASSERT_TRUE(crash.answered_now());
  EXPECT_EQ(crash.answer().error().text(), "Unexpected error: boom");
  dispatcher.dispatch_command(call("read_locked", json::object(), later));
  ASSERT_TRUE(later.answered_now());
  EXPECT_TRUE(later.answer().has_value());
  EXPECT_FALSE(workspace_.session.poisoned());
}

}  // namespace
}  // namespace orvane
