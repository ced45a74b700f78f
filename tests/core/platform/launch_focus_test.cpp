/*
 * Tests `focus_existing_window` against a `FakeDesktop` whose log records each window call as
 * "label:call". The function looks for the splash first and otherwise the main window. It then
 * calls show, asks `is_minimized` and focuses, and returns whether it found either window.
 * `refuse` makes a named call fail, and `recording(...).flags()` presets a window's state.
 */
#include "app/launch_focus.h"

#include <gtest/gtest.h>

#include "core/app/fake_desktop.h"

namespace orvane {
namespace {

using Log = testing_support::WindowLog;
using testing_support::FakeDesktop;

TEST(FocusExistingWindowTest, PrefersTheSplashWhileItIsOpen) {
  // With both windows open, only the splash is touched, and main never appears in the log.
  FakeDesktop app({"main", "splash"});
  EXPECT_TRUE(focus_existing_window(app));
  EXPECT_EQ(app.log(), (Log{"splash:show", "splash:is_minimized", "splash:focus"}));
}

TEST(FocusExistingWindowTest, FallsBackToMainOnceTheSplashHasGone) {
  FakeDesktop app({"main"});
  EXPECT_TRUE(focus_existing_window(app));
  EXPECT_EQ(app.log(), (Log{"main:show", "main:is_minimized", "main:focus"}));
}

TEST(FocusExistingWindowTest, DoesNothingWithoutEitherWindow) {
  FakeDesktop app({"mainly"});  // labels match whole, not by prefix
  EXPECT_FALSE(focus_existing_window(app));  // the start must then run by itself
  EXPECT_TRUE(app.log().empty());
}

TEST(FocusExistingWindowTest, AFailedShowStillFocusesAndNothingEscapes) {
  FakeDesktop app({"splash"});
  // Every call on the splash is made to fail. The log still holds all three entries, so a failure
  // does not stop the sequence and nothing propagates out of the call.
  for (const char* entry : {"splash:show", "splash:is_minimized", "splash:focus"}) {
    app.refuse(entry);
  }
  focus_existing_window(app);
  EXPECT_EQ(app.log(), (Log{"splash:show", "splash:is_minimized", "splash:focus"}));
}

TEST(FocusExistingWindowTest, ShowsButDoesNotRestoreAMinimisedWindow) {
  FakeDesktop app({"main", "splash"});
  // With the splash preset as minimised, the sequence stops after the query. No focus call follows
  // and no restore call appears, so a minimised window is shown but left minimised.
  app.recording("splash").flags().minimized = true;
  focus_existing_window(app);
  EXPECT_EQ(app.log(), (Log{"splash:show", "splash:is_minimized"}));
}

}  // namespace
}  // namespace orvane
