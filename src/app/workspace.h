// The shared application state that lives as long as the process.
//
// Invariants: data_dir and installation_id are fixed once the set-up
// procedure has built the Workspace and are read without a lock. The owner
// session is reachable only through lock_state; the update status only
// through lock_updater_status. When both portal_sync and the session lock are
// needed, portal_sync is taken first.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/single_holder_lock.h"
#include "auth/owner_session_state.h"
#include "base/result.h"
#include "files/poisonable_lock.h"
#include "updater/update_release.h"

namespace orvane {

// What the updater keeps between a check, a download and an install.
struct PendingUpdate {
  std::optional<UpdateRelease> found;                  // the update a check found
  std::optional<std::vector<std::uint8_t>> package;    // its downloaded, verified package
};

using UpdateStatusLock = PoisonableLock<nlohmann::json>;

// The update status record before any check: idle, nothing available.
inline nlohmann::json initial_update_status() {
  return {{"availableVersion", nullptr},
          {"message", "Ready to check for updates."},
          {"notes", ""},
          {"percent", 0},
          {"phase", "idle"}};
}

struct Workspace {
  // An empty state for tests that need only the locks.
  Workspace() = default;
  Workspace(std::filesystem::path data_folder, std::string installation)
      : data_dir(std::move(data_folder)),
        session(signed_out_session(data_dir)),
        installation_id(std::move(installation)) {}
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::filesystem::path data_dir;
  PoisonableLock<OwnerSession> session;
  std::string installation_id;
  // Shared so that an update task can keep the record while it runs.
  std::shared_ptr<UpdateStatusLock> updater_status =
      std::make_shared<UpdateStatusLock>(initial_update_status());
  SingleHolderLock<PendingUpdate> pending_update;
  // Held by a portal synchronisation for its whole run.
  SingleHolderLock<> portal_sync;
};

using SessionGuard = PoisonableLock<OwnerSession>::Guard;
using UpdateStatusGuard = UpdateStatusLock::Guard;

inline constexpr const char* kWorkspaceBusyText =
    "Workspace is busy. Please restart the app.";
inline constexpr const char* kUpdateStatusLockText = "Application state lock failed.";

// Takes the session lock, waiting without a time-out; a poisoned lock answers
// the busy text for the rest of the process's life.
inline Result<SessionGuard> lock_state(Workspace& workspace) {
  auto guard = workspace.session.lock();
  if (!guard) return fail(kWorkspaceBusyText);
  return std::move(*guard);
}

// Takes the update status lock, waiting without a time-out; a poisoned lock
// answers its text instead.
inline Result<UpdateStatusGuard> lock_updater_status(UpdateStatusLock& status) {
  auto guard = status.lock();
  if (!guard) return fail(kUpdateStatusLockText);
  return std::move(*guard);
}

}  // namespace orvane
