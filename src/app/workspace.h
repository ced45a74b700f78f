// The shared application state that lives as long as the process.
//
// Only what the stored-file helpers and the dispatcher need is here so far;
// the owner session, installation identifier and updater fields join it as
// the features that own them are built.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "files/poisonable_lock.h"

namespace orvane {

// The signed-in owner's state; guarded by the session lock.
struct OwnerSession {};

struct Workspace {
  std::filesystem::path data_dir;
  PoisonableLock<OwnerSession> session;
};

using SessionGuard = PoisonableLock<OwnerSession>::Guard;

inline constexpr const char* kWorkspaceBusyText =
    "Workspace is busy. Please restart the app.";

// Takes the session lock, waiting without a time-out; a poisoned lock answers
// the busy text for the rest of the process's life.
inline Result<SessionGuard> lock_state(Workspace& workspace) {
  auto guard = workspace.session.lock();
  if (!guard) return fail(kWorkspaceBusyText);
  return std::move(*guard);
}

}  // namespace orvane
