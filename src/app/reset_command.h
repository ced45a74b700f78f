// Reset of application data: returns the program to the state of a first
// start on this computer. It signs the owner out, deletes everything in the
// data folder (the folder itself stays), deletes owner.json,
// registration.json and bookings.json from the legacy folders, and stores a
// new installation identifier for the next start.
//
// Promises:
// - It refuses, deleting nothing, while a portal synchronisation holds
//   portal_sync, and when the session lock is poisoned. Otherwise it holds
//   portal_sync and then the session lock for its whole run.
// - Symbolic links are removed, never followed, the data folder itself
//   included: nothing outside the data folder is deleted through a link.
// - An entry that cannot be deleted does not stop the others; the answer then
//   says the data could not be fully removed.
#pragma once

#include <filesystem>
#include <vector>

#include "app/workspace.h"
#include "base/result.h"
#include "files/folder_entries.h"

namespace orvane {

inline constexpr const char* kResetWhileSyncingText =
    "Your workspace is syncing with your online account. Please wait until it has finished, then "
    "try again.";
inline constexpr const char* kResetIncompleteText =
    "Some app data could not be removed. Close any program that may be using it, then try "
    "again.";

// The command's work, with the legacy folders given and the way each entry of
// the data folder is removed (tests put in one that fails for chosen names).
Status reset_app_data(Workspace& workspace,
                      const std::vector<std::filesystem::path>& legacy_folders,
                      const EntryRemover& remove_entry = remove_entry_without_following);

}  // namespace orvane
