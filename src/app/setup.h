// The set-up procedure: runs once on the main thread when the event loop
// starts, before any command, and builds the shared Workspace.
//
// Folders: the application folder is <roaming>/<application identifier>; the
// earlier application folder is <roaming>/<earlier identifier>. The base
// folder is the application folder, unless it has no "workspace" while the
// earlier one does: then the earlier folder stays in use for good, without
// copying. The data folder is <base>/"workspace"; the installation identifier
// is kept in the base folder beside it.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/legacy_migration.h"
#include "app/workspace.h"
#include "base/result.h"

namespace orvane {

// The base folder chosen for a roaming folder, by the rule above.
std::filesystem::path choose_base_folder(const std::filesystem::path& roaming_folder);

// The checks a legacy file must pass before the program carries it over:
// owner.json must be a valid owner account, and bookings.json must pass
// validate_booking_document. A save's stricter check of the records the
// store keeps as sent does not apply: the import stores such values in the
// store's form (storage/storable_form.h).
MigrationChecks standard_migration_checks();

// Gives the program's own folders found without the owner's bits back mode
// 0700 (mend_own_folder: both application folders, the data folder, its
// businesses and backups folders and each folder in those two), chooses the
// base folder and makes it; a folder above it that stops this, or a base
// folder this user cannot enter, fails the set-up with the system's text,
// " at path " and that folder. Then removes
// the leftovers of writes killed before they finished from the base folder,
// from the data folder (remove_temp_and_staged_leftovers) and from each
// business folder (remove_temp_leftovers_of_subfolders; one that cannot be
// removed stays and stops nothing), migrates the legacy folders into it, obtains the installation identifier and builds the
// Workspace, signed out. Answers the first failure's text; any failure must
// end the program.
Result<std::unique_ptr<Workspace>> setup_workspace(
    const std::filesystem::path& roaming_folder,
    const std::vector<std::filesystem::path>& legacy_folders,
    const MigrationChecks& checks = {});

// setup_workspace with the user's roaming folder, the legacy folders of the
// environment and the standard checks. Fails when the roaming folder cannot
// be determined.
Result<std::unique_ptr<Workspace>> setup_app();

}  // namespace orvane
