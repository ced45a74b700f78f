#include "app/launch_focus.h"

#include "config/app_config.h"

namespace orvane {

bool focus_existing_window(DesktopApp& app) {
  DesktopWindow* window = app.window(kSplashWindowLabel);
  if (window == nullptr) window = app.window(kMainWindowLabel);
  if (window == nullptr) return false;
  // A failed show must not keep the window from being focused, and neither
  // failure concerns the copy that asked.
  [[maybe_unused]] Status shown = window->show();
  // The desktop layer's focus restores a minimised window, which a second
  // start is not meant to do.
  Result<bool> minimized = window->is_minimized();
  if (minimized && *minimized) return true;
  [[maybe_unused]] Status focused = window->set_focus();
  return true;
}

}  // namespace orvane
