// What the commands share: the desktop layer's application handle, the
// launch state and the Workspace. Built by the run procedure; the Workspace
// is filled in by the set-up procedure before any command runs.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "app/launch_state.h"
#include "app/workspace.h"
#include "platform/desktop.h"
#include "portal/network_seams.h"
#include "updater/updater_seams.h"

namespace orvane {

struct AppState {
  // The seams are empty in the program; only the test hosts fill them.
  explicit AppState(DesktopApp& desktop, NetworkSeams network_seams = {},
                    UpdaterSeams updater_seams = {})
      : app(desktop), network(std::move(network_seams)), updater(std::move(updater_seams)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  DesktopApp& app;
  LaunchState launch;
  std::unique_ptr<Workspace> workspace;  // set once by the set-up procedure
  const NetworkSeams network;            // where the portal clients connect
  const UpdaterSeams updater;            // the key and install target tests give
};

inline constexpr const char* kNotSetUpText = "The workspace is not set up yet.";

// The owner session, locked; commands reach it only through here.
inline Result<SessionGuard> lock_session(AppState& state) {
  if (!state.workspace) return fail(kNotSetUpText);
  return lock_state(*state.workspace);
}

// Runs `step` on the owner session, holding the lock only while it runs;
// the lock's failure text instead when it cannot be taken. `step` answers a
// Result or a Status.
template <class Step>
auto with_session(AppState& state, Step&& step) {
  using Answer = std::invoke_result_t<Step, OwnerSession&>;
  Result<SessionGuard> session = lock_session(state);
  if (!session) return Answer(fail(session.error()));
  return std::forward<Step>(step)(**session);
}

}  // namespace orvane
