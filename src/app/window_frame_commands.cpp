// The workspace window's own frame: the pages draw the window controls on a
// frameless window and operate it through these two commands. Only the main
// window may use them; a call from any other window changes nothing.
#include <string>
#include <string_view>

#include "app/command_registry.h"
#include "config/app_config.h"

namespace orvane {
namespace {

constexpr char kNotFrameOwnerText[] = "Only the workspace can change its frame";
constexpr char kNotControlsOwnerText[] = "Only the workspace can use its controls";
constexpr char kUnknownActionText[] = "Unknown window action";

// The calling window, which is "main" once the caller has been checked.
Result<DesktopWindow*> calling_main_window(AppState& state) {
  DesktopWindow* window = state.app.window(kMainWindowLabel);
  if (window == nullptr) {
    return fail("The window \"" + std::string(kMainWindowLabel) + "\" is closed.");
  }
  return window;
}

Status toggle_maximized(DesktopWindow& window) {
  Result<bool> maximized = window.is_maximized();
  if (!maximized) return fail(maximized.error());
  return *maximized ? window.unmaximize() : window.maximize();
}

// Actions are matched exactly: "Maximize" is not "maximize".
Status run_window_action(DesktopWindow& window, std::string_view action) {
  if (action == "drag") return window.start_dragging();
  if (action == "minimize") return window.minimize();
  if (action == "maximize") return toggle_maximized(window);
  if (action == "close") return window.close();
  return fail(kUnknownActionText);
}

Result<nlohmann::json> answer_null(const Status& status) {
  if (!status) return fail(status.error());
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> set_access_window(AppState& state, const CommandCall& call) {
  if (call.window != kMainWindowLabel) return fail(kNotFrameOwnerText);
  Result<DesktopWindow*> window = calling_main_window(state);
  if (!window) return fail(window.error());
  // A frameless window is what "borderless" asks for.
  return answer_null((*window)->set_decorations(!call.args.boolean("borderless")));
}

Result<nlohmann::json> access_window_action(AppState& state, const CommandCall& call) {
  if (call.window != kMainWindowLabel) return fail(kNotControlsOwnerText);
  Result<DesktopWindow*> window = calling_main_window(state);
  if (!window) return fail(window.error());
  return answer_null(run_window_action(**window, call.args.string("action")));
}

}  // namespace

std::vector<CommandRow> window_frame_commands(AppState& state) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"set_access_window", sync, {{"borderless", boolean}}},
       CommandHandler(
           [&state](const CommandCall& call) { return set_access_window(state, call); })},
      {{"access_window_action", sync, {{"action", string}}},
       CommandHandler(
           [&state](const CommandCall& call) { return access_window_action(state, call); })},
  };
}

}  // namespace orvane
