// The launch commands: the splash reports that it is on screen and asks
// whether the workspace may be entered; the main page reports that it has
// started and, unless the owner enters first, hands over by itself once its
// wait on the runtime's timer ends.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

std::unexpected<Error> refuse(std::string_view text) { return fail(std::string(text)); }

std::string closed_window_text(std::string_view label) {
  return "The window \"" + std::string(label) + "\" is closed.";
}

// Shows the window, then gives it the focus; the first failure is the answer.
Status show_and_focus(DesktopWindow& window) {
  if (Status shown = window.show(); !shown) return shown;
  return window.set_focus();
}

// The answer of a wait that the runtime's shutdown, or the end of the event
// loop, drops before it could end: the program is closing.
LaterAnswer closing_if_dropped(LaterAnswer answer) {
  return LaterAnswer([answer](CommandAnswer given) { answer(std::move(given)); },
                     std::string(kClosingText));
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

// Looks at the launch state and, while the hand-over is not due, looks again
// one check interval later on the runtime's timer: no thread is held while it
// waits. The waiting is real time, the deciding is the app's clock, and the
// window work goes to the main thread, whose posted task holds the answer.
void look_at_launch(AppState& state, Runtime& runtime, SteadyTime started, LaterAnswer answer) {
  Result<std::optional<LaunchEnd>> end =
      launch_end_at(state.launch, started, state.app.clock().monotonic_now());
  if (!end) {
    answer(fail(end.error()));
  } else if (!*end) {
    runtime.run_after(kLaunchCheckInterval, [&state, &runtime, started, answer] {
      look_at_launch(state, runtime, started, answer);
    });
  } else if (**end == LaunchEnd::entered) {
    answer(json(nullptr));  // the splash has shown "main" already
  } else if (**end == LaunchEnd::program_ending) {
    answer(refuse(kClosingText));
  } else {
    state.app.run_on_main_thread([&app = state.app, answer] {
      Status handed = hand_over(app);
      if (!handed) return answer(fail(handed.error()));
      answer(json(nullptr));
    });
  }
}

void finish_launch(AppState& state, Runtime& runtime, const CommandCall& call,
                   LaterAnswer answer) {
  if (call.window != kMainWindowLabel) return answer(refuse(kOnlyMainFinishesText));
  state.launch.ready.store(true);
  look_at_launch(state, runtime, state.app.clock().monotonic_now(),
                 closing_if_dropped(std::move(answer)));
}

}  // namespace

std::vector<CommandRow> launch_commands(AppState& state, Runtime& runtime) {
  using enum CommandKind;
  auto now = [&state](Result<json> (*command)(AppState&, const CommandCall&)) {
    return CommandHandler([&state, command](const CommandCall& call) { return command(state, call); });
  };
  return {
      {{"splash_ready", sync, {}}, now(splash_ready)},
      {{"splash_can_enter", sync, {}}, now(splash_can_enter)},
      {{"splash_enter", sync, {}}, now(splash_enter)},
      {{"finish_launch", async, {}},
       LaterCommandHandler([&state, &runtime](const CommandCall& call, LaterAnswer answer) {
         finish_launch(state, runtime, call, std::move(answer));
       })},
  };
}

}  // namespace orvane
