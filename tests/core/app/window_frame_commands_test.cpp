// The workspace window's frame commands: which window operations each call
// performs, on which window, and what it answers.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "core/app/command_harness.h"
#include "core/app/fake_desktop.h"

namespace orvane {
namespace {

using Operations = testing_support::WindowLog;

// What the main window was asked, as the desktop logs it.
Operations on_main(const Operations& operations) {
  // Prefixes each bare operation with "main:" to match how the desktop logs it. For example,
  // {"is_maximized", "maximize"} becomes {"main:is_maximized", "main:maximize"}.
  Operations logged;
  for (const std::string& operation : operations) logged.push_back("main:" + operation);
  return logged;
}

// A table of the frame commands, each run the way the
// dispatcher runs a synchronous command: decode, then call the handler.
class FrameCommands {
 public:
  // app is declared before state_ and state_ before table_, so members are built in that order.
  // The state wraps an existing fake desktop, and the table binds to an existing state.
  FrameCommands() : state_(app), table_(CommandTable::of(window_frame_commands(state_)).value()) {}

  Result<nlohmann::json> call(const std::string& name, nlohmann::json args,
                              const std::string& window) {
    // An unbound name fails with "not bound: " plus the name, and an argument set that doesn't fit
    // the spec fails with the decoder's own text. In both cases no handler runs.
    auto command = table_.find_bound(name);
    if (command == nullptr) return fail("not bound: " + name);
    Result<CommandArgs> decoded = decode_command_args(name, command->spec.args, std::move(args));
    if (!decoded) return fail(decoded.error());
    // std::get throws std::bad_variant_access if the bound handler isn't a CommandHandler. The
    // window label passed in is what the handler sees as the caller.
    return testing_support::value_of(
        std::get<CommandHandler>(command->handler)(CommandCall{std::move(*decoded), window}));
  }

  Result<nlohmann::json> act(const std::string& action, const std::string& window = "main") {
    // Shorthand for one frame action, called from "main" unless another label is given.
    return call("access_window_action", {{"action", action}}, window);
  }

  // Kept public so tests can preset window flags, make one operation fail, remove a window and
  // read the operation log.
  testing_support::FakeDesktop app;

 private:
  AppState state_;
  CommandTable table_;
};

struct FrameCase {
  std::string title;
  std::string command;
  nlohmann::json args;
  std::string window;
  bool start_maximized;
  Operations main_operations;  // what the main window was asked to do
  std::string error;           // empty: the call answers null
};

// Makes gtest print a failing row as just its title rather than as the bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.title; }

class FrameCommandTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCommandTest, DoesExactlyTheseOperations) {
  const FrameCase& c = GetParam();
  FrameCommands commands;
  // Presetting the fake's flag makes the maximize action's query see a maximized window, so it
  // answers by unmaximizing.
  if (c.start_maximized) commands.app.recording("main").flags().maximized = true;

  Result<nlohmann::json> answer = commands.call(c.command, c.args, c.window);

  // An empty expected error means success, and the answer must then be JSON null. Otherwise the
  // error text must match exactly.
  if (c.error.empty()) {
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, nlohmann::json(nullptr));
  } else {
    ASSERT_FALSE(answer.has_value()) << answer->dump();
    EXPECT_EQ(answer.error().text(), c.error);
  }
  // Whoever calls, the frame commands only ever touch the main window.
  EXPECT_EQ(commands.app.log(), on_main(c.main_operations));
}

constexpr char kFrame[] = "set_access_window";
constexpr char kAction[] = "access_window_action";
constexpr char kNotFrameOwner[] = "Only the workspace can change its frame";
constexpr char kNotControlsOwner[] = "Only the workspace can use its controls";
constexpr char kUnknownAction[] = "Unknown window action";

nlohmann::json action(const char* name) { return {{"action", name}}; }
nlohmann::json borderless(bool value) { return {{"borderless", value}}; }

// The name lambda turns each title into the test name, so titles must be unique and use only
// letters, digits or underscores. The rows show that labels and action names match exactly:
// "MAIN", "Maximize", " close", "" and "restore" are all refused. They also show that the caller
// is checked before the action, since "UnknownActionFromSplash" gets the controls error, and that
// a refused caller never reaches the maximized query.
INSTANTIATE_TEST_SUITE_P(
    Calls, FrameCommandTest,
    ::testing::Values(
        FrameCase{"BorderlessRemovesFrame", kFrame, borderless(true), "main", false,
                  {"decorations(false)"}, ""},
        FrameCase{"FramedRestoresFrame", kFrame, borderless(false), "main", false,
                  {"decorations(true)"}, ""},
        FrameCase{"FrameFromSplash", kFrame, borderless(true), "splash", false, {},
                  kNotFrameOwner},
        FrameCase{"FrameFromUnknownWindow", kFrame, borderless(false), "other", false, {},
                  kNotFrameOwner},
        FrameCase{"FrameFromMainInCapitals", kFrame, borderless(true), "MAIN", false, {},
                  kNotFrameOwner},
        FrameCase{"Drag", kAction, action("drag"), "main", false, {"drag"}, ""},
        FrameCase{"Minimize", kAction, action("minimize"), "main", false, {"minimize"}, ""},
        FrameCase{"MaximizeWhenRestored", kAction, action("maximize"), "main", false,
                  {"is_maximized", "maximize"}, ""},
        FrameCase{"MaximizeWhenMaximizedRestores", kAction, action("maximize"), "main", true,
                  {"is_maximized", "unmaximize"}, ""},
        FrameCase{"Close", kAction, action("close"), "main", false, {"close"}, ""},
        FrameCase{"CapitalMaximize", kAction, action("Maximize"), "main", false, {},
                  kUnknownAction},
        FrameCase{"CapitalDrag", kAction, action("DRAG"), "main", false, {}, kUnknownAction},
        FrameCase{"PaddedClose", kAction, action(" close"), "main", false, {}, kUnknownAction},
        FrameCase{"EmptyAction", kAction, action(""), "main", false, {}, kUnknownAction},
        FrameCase{"Restore", kAction, action("restore"), "main", false, {}, kUnknownAction},
        FrameCase{"CloseFromSplash", kAction, action("close"), "splash", false, {},
                  kNotControlsOwner},
        FrameCase{"MaximizeFromSplash", kAction, action("maximize"), "splash", true, {},
                  kNotControlsOwner},
        FrameCase{"UnknownActionFromSplash", kAction, action("Maximize"), "splash", false, {},
                  kNotControlsOwner},
        FrameCase{"DragFromUnknownWindow", kAction, action("drag"), "", false, {},
                  kNotControlsOwner}),
    [](const ::testing::TestParamInfo<FrameCase>& row) { return row.param.title; });

// A window operation that fails fails the command with the layer's own text.
struct FrameFailureCase {
  std::string title;
  std::string command;
  nlohmann::json args;
  // Named without the "main:" prefix, which the test adds when it makes the operation fail.
  std::string failing_operation;
  Operations main_operations;
};

void PrintTo(const FrameFailureCase& c, std::ostream* out) { *out << c.title; }

class FrameFailureTest : public ::testing::TestWithParam<FrameFailureCase> {};

TEST_P(FrameFailureTest, AnswersTheWindowsText) {
  const FrameFailureCase& c = GetParam();
  FrameCommands commands;
  // Only this one operation fails, with the given text. Operations before it still run and are
  // logged.
  commands.app.refuse("main:" + c.failing_operation, "The window manager refused.");

  Result<nlohmann::json> answer = commands.call(c.command, c.args, "main");

  ASSERT_FALSE(answer.has_value()) << answer->dump();
  EXPECT_EQ(answer.error().text(), "The window manager refused.");
  EXPECT_EQ(commands.app.log(), on_main(c.main_operations));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FrameFailureTest,
    ::testing::Values(
        FrameFailureCase{"Decorations", kFrame, borderless(true), "decorations(false)",
                    {"decorations(false)"}},
        FrameFailureCase{"Drag", kAction, action("drag"), "drag", {"drag"}},
        FrameFailureCase{"Minimize", kAction, action("minimize"), "minimize", {"minimize"}},
        FrameFailureCase{"Maximize", kAction, action("maximize"), "maximize",
                    {"is_maximized", "maximize"}},
        // Without an answer to the query the window is neither maximised nor
        // restored.
        FrameFailureCase{"MaximizedQuery", kAction, action("maximize"), "is_maximized",
                    {"is_maximized"}},
        FrameFailureCase{"Close", kAction, action("close"), "close", {"close"}}),
    [](const ::testing::TestParamInfo<FrameFailureCase>& row) { return row.param.title; });

// The fake updates its own maximized flag when it maximizes or unmaximizes. So the second call's
// query sees the first call's result and restores the window.
TEST(FrameCommandsTest, MaximizeTwiceRestoresTheWindow) {
  FrameCommands commands;
  ASSERT_TRUE(commands.act("maximize"));
  EXPECT_TRUE(commands.app.recording("main").flags().maximized);
  ASSERT_TRUE(commands.act("maximize"));
  EXPECT_FALSE(commands.app.recording("main").flags().maximized);
}

TEST(FrameCommandsTest, ClosedMainWindowAnswersAnErrorText) {
  FrameCommands commands;
  // With main gone, both commands answer the closed text before any operation is logged, as the
  // empty log checks.
  commands.app.remove("main");
  const std::string closed = "The window \"main\" is closed.";

  Result<nlohmann::json> frame = commands.call(kFrame, borderless(true), "main");
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error().text(), closed);
  Result<nlohmann::json> close = commands.act("close");
  ASSERT_FALSE(close.has_value());
  EXPECT_EQ(close.error().text(), closed);
  EXPECT_TRUE(commands.app.log().empty());
}

}  // namespace
}  // namespace orvane
