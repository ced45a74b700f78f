// The launch commands: the splash reports that it is on screen and asks
// whether the workspace may be entered; the main page reports that it has
// started and, unless the owner enters first, hands over by itself.
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "app/command_registry.h"
#include "app/launch_handshake.h"
#include "config/app_config.h"

namespace orvane {

namespace {

using nlohmann::json;

constexpr std::string_view kOnlySplashSignalsText = "Only the splash can signal readiness";
constexpr std::string_view kOnlySplashChecksText = "Only the splash can check launch readiness";
constexpr std::string_view kOnlySplashEntersText = "Only the splash can request entry";
constexpr std::string_view kOnlyMainFinishesText = "Only the workspace can finish launch";
constexpr std::string_view kStillStartingText = "Your workspace is still starting.";
constexpr std::string_view kWorkspaceUnavailableText = "The workspace is unavailable.";
constexpr std::string_view kClosingText = "The program is closing.";

std::unexpected<std::string> refuse(std::string_view text) { return fail(std::string(text)); }

std::string closed_window_text(std::string_view label) {
  return "The window \"" + std::string(label) + "\" is closed.";
}

// Shows the window, then gives it the focus; the first failure is the answer.
Status show_and_focus(DesktopWindow& window) {
  if (Status shown = window.show(); !shown) return shown;
  return window.set_focus();
}

// Runs `work` on the main thread and waits for its answer. Only the posted
// task owns the promise, so a task dropped unrun (the event loop has ended)
// breaks it and the wait ends instead of hanging.
Status on_main_thread(DesktopApp& app, std::function<Status()> work) {
  auto answer = std::make_shared<std::promise<Status>>();
  std::future<Status> answered = answer->get_future();
  app.run_on_main_thread(
      [answer = std::move(answer), work = std::move(work)] { answer->set_value(work()); });
  try {
    return answered.get();
  } catch (const std::future_error&) {
    return refuse(kClosingText);
  }
}

// Main thread: "main" to the front and the splash, if still open, closed.
Status hand_over(DesktopApp& app) {
  DesktopWindow* main = app.window(kMainWindowLabel);
  if (main == nullptr) return refuse(kWorkspaceUnavailableText);
  if (Status shown = show_and_focus(*main); !shown) return shown;
  DesktopWindow* splash = app.window(kSplashWindowLabel);
  return splash == nullptr ? Status() : splash->close();
}

Result<json> splash_ready(AppState& state, const CommandCall& call) {
  if (call.window != kSplashWindowLabel) return refuse(kOnlySplashSignalsText);
  DesktopWindow* splash = state.app.window(call.window);
  if (splash == nullptr) return fail(closed_window_text(call.window));
  if (Status shown = show_and_focus(*splash); !shown) return fail(shown.error());
  if (Status noted = note_splash_shown(state.launch, state.app.clock().monotonic_now()); !noted) {
    return fail(noted.error());
  }
  return json(nullptr);
}

Result<json> splash_can_enter(AppState& state, const CommandCall& call) {
  if (call.window != kSplashWindowLabel) return refuse(kOnlySplashChecksText);
  return json(state.launch.ready.load());
}

Result<json> splash_enter(AppState& state, const CommandCall& call) {
  if (call.window != kSplashWindowLabel) return refuse(kOnlySplashEntersText);
  if (!state.launch.ready.load()) return refuse(kStillStartingText);
  DesktopWindow* main = state.app.window(kMainWindowLabel);
  if (main == nullptr) return refuse(kWorkspaceUnavailableText);
  if (Status shown = show_and_focus(*main); !shown) return fail(shown.error());
  state.launch.entered.store(true);
  if (DesktopWindow* splash = state.app.window(call.window); splash != nullptr) {
    if (Status closed = splash->close(); !closed) return fail(closed.error());
  }
  return json(nullptr);
}

// Runs on a worker: the waiting is real time, the deciding is the app's clock,
// and every window operation goes to the main thread.
Result<json> finish_launch(AppState& state, const CommandCall& call) {
  if (call.window != kMainWindowLabel) return refuse(kOnlyMainFinishesText);
  state.launch.ready.store(true);
  const SteadyTime started = state.app.clock().monotonic_now();
  auto sleep = [] { std::this_thread::sleep_for(kLaunchCheckInterval); };
  Result<LaunchEnd> end = wait_for_launch_end(state.launch, state.app.clock(), started, sleep);
  if (!end) return fail(end.error());
  if (*end == LaunchEnd::entered) return json(nullptr);  // the splash has shown "main" already
  if (*end == LaunchEnd::program_ending) return refuse(kClosingText);
  if (Status handed = on_main_thread(state.app, [&state] { return hand_over(state.app); }); !handed) {
    return fail(handed.error());
  }
  return json(nullptr);
}

}  // namespace

// Binding fails only for a table without these rows; the standard table has
// them, and the tests bind into it.
void bind_launch_commands(CommandTable& table, AppState& state) {
  auto bind = [&](std::string_view name, Result<json> (*command)(AppState&, const CommandCall&)) {
    [[maybe_unused]] Status bound =
        table.bind(name, [&state, command](const CommandCall& call) { return command(state, call); });
  };
  bind("splash_ready", splash_ready);
  bind("splash_can_enter", splash_can_enter);
  bind("splash_enter", splash_enter);
  bind("finish_launch", finish_launch);
}

}  // namespace orvane
