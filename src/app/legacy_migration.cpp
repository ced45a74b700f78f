/*
 * Finds the first legacy folder holding account or booking data, copies its JSON files through the
 * caller's checks into a staged folder, renames that folder to base_folder/workspace, and then
 * carries over the installation identifier. copy_legacy_files copies owner.json, bookings.json and
 * registration.json in that order and stops at the first failure. migrate_legacy_workspace runs
 * the whole sequence only while no workspace entry exists.
 */
#include "app/legacy_migration.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/installation_id.h"
#include "auth/account_files.h"
#include "auth/business_profile.h"
#include "db/database.h"
#include "files/folder_entries.h"
#include "files/json_file.h"
#include "files/private_folders.h"
#include "files/staged_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 2> kLegacyFolderNames = {"Orvane Bookings", "orvane-bookings"};

// The first legacy folder in which owner.json or bookings.json exists.
std::optional<fs::path> find_source(const std::vector<fs::path>& legacy_folders) {
  for (const fs::path& folder : legacy_folders) {
    // A folder holding only registration.json is not a source, so the search moves on to the next
    // folder.
    if (entry_exists(folder / kOwnerFileName) || entry_exists(folder / kBookingsCopyFileName)) {
      return folder;
    }
  }
  return std::nullopt;
}

Status copy_checked(const fs::path& source, const fs::path& staging, const char* name,
                    const MigrationChecks::Check& check) {
  Result<std::optional<nlohmann::json>> value = read_json_file(source / name);
  if (!value) return fail(value.error());
  // A read that yields no value skips the file and writes nothing to staging. A file that cannot
  // be read or parsed fails the whole migration.
  if (!value->has_value()) return {};
  if (check) {
    if (Status fit = check(**value); !fit) return fit;
  }
  return write_json_atomic(staging / name, **value);
}

Status copy_legacy_files(const fs::path& source, const fs::path& staging,
                         const MigrationChecks& checks) {
  if (Status s = copy_checked(source, staging, kOwnerFileName, checks.owner_account); !s) return s;
  if (Status s = copy_checked(source, staging, kBookingsCopyFileName, checks.booking_document);
      !s) {
    return s;
  }
  // registration.json passes no check, so any JSON value in it is carried over.
  return copy_checked(source, staging, kRegistrationFileName, nullptr);
}

}  // namespace

std::vector<fs::path> legacy_folders_from_environment() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr) return {};
  // A relative value would point into whatever folder the program started
  // in, and reset deletes files there: it counts as not set.
  const fs::path roaming(appdata);
  if (!roaming.is_absolute()) return {};
  std::vector<fs::path> folders;
  for (const char* name : kLegacyFolderNames) folders.push_back(roaming / name);
  return folders;
}

Status migrate_legacy_workspace(const fs::path& base_folder,
                                const std::vector<fs::path>& legacy_folders,
                                const MigrationChecks& checks) {
  const fs::path target = base_folder / kWorkspaceFolderName;
  // An existing entry under that name means migration has already run or the workspace was made
  // empty, so nothing is read.
  if (entry_exists(target)) return {};
  if (Status made = make_private_folders(base_folder); !made) return made;

  const std::optional<fs::path> source = find_source(legacy_folders);
  // With no source, an empty workspace folder is created, and later starts return at the check
  // above.
  if (!source) return make_private_folders(target);

  // The migrated files are gathered under a temporary name, so the
  // workspace appears complete or not at all.
  Result<StagedFolder> staging = StagedFolder::create(base_folder);
  if (!staging) return fail(staging.error());
  if (Status copied = copy_legacy_files(*source, staging->path(), checks); !copied) return copied;
  // Only a failed rename gets kMigrationRenameFailedPrefix; the other failures are passed on with
  // their own text.
  if (Status moved = staging->move_to(target); !moved) {
    return fail(kMigrationRenameFailedPrefix + moved.error().text());
  }

  // This runs only after the rename has succeeded. If it fails, the workspace still exists, so the
  // next start does not migrate again.
  return carry_over_installation_id(*source, base_folder);
}

}  // namespace orvane
