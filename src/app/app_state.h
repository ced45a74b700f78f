// What the commands share: the desktop layer's application handle, the
// launch state and the Workspace. Built by the run procedure; the Workspace
// is filled in by the set-up procedure before any command runs.
#pragma once

#include <memory>

#include "app/launch_state.h"
#include "app/workspace.h"
#include "platform/desktop.h"

namespace orvane {

struct AppState {
  explicit AppState(DesktopApp& desktop) : app(desktop) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  DesktopApp& app;
  LaunchState launch;
  std::unique_ptr<Workspace> workspace;  // set once by the set-up procedure
};

}  // namespace orvane
