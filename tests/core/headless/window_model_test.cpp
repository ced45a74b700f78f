/*
 * Tests the headless window model that stands in for real desktop windows. A fixture opens the
 * configured windows, and each test drives `DesktopWindow` operations and reads the model's
 * `snapshot()` records to check the result. The snapshot lists records in the configured order,
 * and a closed window keeps its record, but `window()` no longer finds it. A parameterised table
 * applies one operation to the shown main window and compares the resulting record.
 */
#include "platform/headless/window_model.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Searches the snapshot linearly for an exact label match. If no record matches, it adds a
// non-fatal failure and returns a default `WindowState`, so the caller's comparison also fails and
// nothing dereferences a missing record.
WindowState state_of(const WindowModel& model, std::string_view label) {
  for (const WindowRecord& record : model.snapshot()) {
    if (record.label == label) return record.state;
  }
  ADD_FAILURE() << "no record for " << label;
  return {};
}

// The program's two windows as the event loop creates them.
class ConfiguredWindows : public ::testing::Test {
 protected:
  // Opening the configured windows in the constructor means every test, including each
  // parameterised row, starts from the same two fresh windows.
  ConfiguredWindows() { model_.open(app_config().windows); }

  // These helpers dereference whatever `window()` returns. Once a label is closed, `window()`
  // gives null, so they must not be called for the splash after it closes.
  DesktopWindow& main_window() { return *model_.window("main"); }
  DesktopWindow& splash_window() { return *model_.window("splash"); }

  WindowModel model_;
};

TEST_F(ConfiguredWindows, StartAsConfiguredWithTheSplashInFront) {
  auto records = model_.snapshot();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].label, "main");
  EXPECT_EQ(records[1].label, "splash");
  EXPECT_EQ(records[0].state, (WindowState{.visible = false, .focused = false, .decorated = true}));
  EXPECT_EQ(records[1].state, (WindowState{.visible = true, .focused = true, .decorated = false}));
  EXPECT_EQ(main_window().title(), "Orvane Bookings");
  EXPECT_EQ(splash_window().title(), "Starting Orvane Bookings");
}

TEST_F(ConfiguredWindows, HandOverShowsMainAndClosesTheSplash) {
  // The splash's address is taken before the close, because afterwards `model_.window("splash")`
  // is null and `splash_window()` would dereference it.
  DesktopWindow* splash = &splash_window();
  ASSERT_TRUE(main_window().show().has_value());
  ASSERT_TRUE(main_window().set_focus().has_value());
  ASSERT_TRUE(splash->close().has_value());

  // Focus has moved: the splash started focused, and after show, set_focus and close, only main
  // holds it.
  EXPECT_EQ(state_of(model_, "main"), (WindowState{.visible = true, .focused = true}));
  EXPECT_EQ(state_of(model_, "splash"),
            (WindowState{.visible = false, .focused = false, .decorated = false, .closed = true}));
  // Closing removes the window from lookup, yet `was_created` still answers true, so the two
  // queries differ only for closed windows.
  EXPECT_EQ(model_.window("splash"), nullptr);
  EXPECT_TRUE(model_.was_created("splash"));

  // A caller that kept the pointer gets an error, not a crash.
  auto closed_text = "The window \"splash\" is closed.";
  // The kept pointer stays usable after the close: every operation returns an error whose text
  // names the label instead of acting.
  EXPECT_EQ(splash->show().error().text(), closed_text);
  EXPECT_EQ(splash->is_visible().error().text(), closed_text);
  EXPECT_EQ(splash->close().error().text(), closed_text);
}

TEST_F(ConfiguredWindows, OnlyAVisibleWindowTakesTheFocus) {
  // `set_focus` on the hidden main window reports success but changes nothing, so its Status
  // cannot tell a caller whether focus moved.
  ASSERT_TRUE(main_window().set_focus().has_value());
  EXPECT_FALSE(main_window().is_focused().value());
  EXPECT_TRUE(splash_window().is_focused().value());

  // Hiding the splash drops its focus, and showing it again brings the focus back.
  ASSERT_TRUE(splash_window().hide().has_value());
  EXPECT_FALSE(splash_window().is_focused().value());
  ASSERT_TRUE(splash_window().show().has_value());
  EXPECT_TRUE(splash_window().is_focused().value());
}

TEST_F(ConfiguredWindows, TheSplashCannotBeMaximised) {
  // `maximize` succeeds on the undecorated splash but leaves it unmaximised.
  ASSERT_TRUE(splash_window().maximize().has_value());
  EXPECT_FALSE(splash_window().is_maximized().value());
}

TEST_F(ConfiguredWindows, UnknownLabelsFindNothing) {
  EXPECT_EQ(model_.window("main2"), nullptr);
  EXPECT_EQ(model_.window(""), nullptr);
  // Label lookup is exact and case-sensitive: "Main" is not "main", and an empty label finds
  // nothing.
  EXPECT_FALSE(model_.was_created("Main"));
}

// One operation on the shown and focused main window, and the record after it.
struct OperationCase {
  const char* name;
  // Holds either a member function pointer or a free function, because `std::function` accepts
  // both with a `DesktopWindow&` argument.
  std::function<Status(DesktopWindow&)> operation;
  WindowState expected;
};

class MainWindowOperation : public ConfiguredWindows,
                            public ::testing::WithParamInterface<OperationCase> {};

TEST_P(MainWindowOperation, ChangesTheRecord) {
  // Showing the main window also focuses it, so every row starts from a visible, focused window.
  // The Minimize row expects focus to be lost from that state.
  ASSERT_TRUE(main_window().show().has_value());
  ASSERT_TRUE(GetParam().operation(main_window()).has_value());
  EXPECT_EQ(state_of(model_, "main"), GetParam().expected);
}

// Each helper chains two operations and returns the first failing Status early, so a failure in
// the first step is what the test sees.
Status minimize_then_focus(DesktopWindow& window) {
  if (auto done = window.minimize(); !done) return done;
  return window.set_focus();
}

Status maximize_then_unmaximize(DesktopWindow& window) {
  if (auto done = window.maximize(); !done) return done;
  return window.unmaximize();
}

Status minimize_then_maximize(DesktopWindow& window) {
  if (auto done = window.minimize(); !done) return done;
  return window.maximize();
}

// Minimising clears focus. Setting focus or maximising after a minimise clears `minimized`, but
// only `set_focus` brings the focus back. Closing leaves only `closed` set, and the name lambda
// uses each row's name as the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowOperation,
    ::testing::Values(
        OperationCase{"Hide", &DesktopWindow::hide, WindowState{}},
        OperationCase{"Minimize", &DesktopWindow::minimize,
                      WindowState{.visible = true, .minimized = true}},
        OperationCase{"FocusRestoresMinimized", minimize_then_focus,
                      WindowState{.visible = true, .focused = true}},
        OperationCase{"Maximize", &DesktopWindow::maximize,
                      WindowState{.visible = true, .focused = true, .maximized = true}},
        OperationCase{"Unmaximize", maximize_then_unmaximize,
                      WindowState{.visible = true, .focused = true}},
        OperationCase{"MaximizeRestoresMinimized", minimize_then_maximize,
                      WindowState{.visible = true, .maximized = true}},
        OperationCase{"Borderless",
                      [](DesktopWindow& window) { return window.set_decorations(false); },
                      WindowState{.visible = true, .focused = true, .decorated = false}},
        OperationCase{"StartDragging", &DesktopWindow::start_dragging,
                      WindowState{.visible = true, .focused = true}},
        OperationCase{"Close", &DesktopWindow::close, WindowState{.closed = true}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace orvane
