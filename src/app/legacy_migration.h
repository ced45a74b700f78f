// Carries the data of an older installation into the data folder, once.
//
// Legacy folders are the per-user folders in which older versions kept their
// files directly: owner.json, bookings.json and registration.json. The first
// start that finds no "workspace" folder in the base folder copies them into
// a new one. The copy is built in a temporary folder and renamed into place,
// so a failed migration leaves no "workspace" folder and no temporary folder
// behind, and the next start tries again. Legacy folders are only read.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kWorkspaceFolderName = "workspace";
inline constexpr const char* kMigrationRenameFailedPrefix = "Cannot migrate local workspace: ";

// The legacy folders, in the order they are searched: "Orvane Bookings" and
// then "orvane-bookings" under the folder named by APPDATA; none when APPDATA
// is not set or does not name an absolute folder.
std::vector<std::filesystem::path> legacy_folders_from_environment();

// Checks a legacy file's value must pass before it is carried over; each
// answers its own error text. By default a file passes once it reads as JSON.
struct MigrationChecks {
  using Check = std::function<Status(const nlohmann::json& value)>;

  static Status accept(const nlohmann::json&) { return {}; }

  Check owner_account = accept;     // owner.json
  Check booking_document = accept;  // bookings.json
};

// Migrates into base_folder/"workspace" from the first legacy folder holding
// owner.json or bookings.json, creating an empty "workspace" folder when none
// does; does nothing when base_folder/"workspace" already exists. Values are
// rewritten as stored JSON, not copied byte for byte. The installation
// identifier kept in the chosen legacy folder is carried over when the base
// folder has none. Answers the first failure's text.
Status migrate_legacy_workspace(const std::filesystem::path& base_folder,
                                const std::vector<std::filesystem::path>& legacy_folders,
                                const MigrationChecks& checks = {});

}  // namespace orvane
