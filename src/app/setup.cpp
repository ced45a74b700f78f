#include "app/setup.h"

#include <string>
#include <system_error>

#include "app/installation_id.h"
#include "auth/account.h"
#include "auth/business_profile.h"
#include "backups/backup_files.h"
#include "config/app_config.h"
#include "files/folder_entries.h"
#include "files/own_folders.h"
#include "platform/user_folders.h"
#include "storage/document_validation.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

bool is_existing_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error)) && !error;
}

// The program's own folders below `roaming` that a start reads before it
// chooses its base folder: both application folders.
void mend_application_folders(const fs::path& roaming) {
  mend_own_folder(roaming / std::string(kAppIdentifier));
  mend_own_folder(roaming / std::string(kLegacyAppIdentifier));
}

// The data folder and the folders in it that hold one folder per business.
void mend_data_folders(const fs::path& data) {
  mend_own_folder(data);
  mend_own_folder(data / kBusinessesFolderName, MendReach::folder_and_subfolders);
  mend_own_folder(data / kDefaultBackupsFolderName, MendReach::folder_and_subfolders);
}

}  // namespace

MigrationChecks standard_migration_checks() {
  MigrationChecks checks;
  checks.owner_account = [](const nlohmann::json& value) -> Status {
    Result<Account> account = account_from_json(value);
    if (!account) return fail(account.error());
    return {};
  };
  checks.booking_document = validate_booking_document;
  return checks;
}

fs::path choose_base_folder(const fs::path& roaming_folder) {
  const fs::path app = roaming_folder / std::string(kAppIdentifier);
  const fs::path earlier = roaming_folder / std::string(kLegacyAppIdentifier);
  if (!entry_exists(app / kWorkspaceFolderName) &&
      is_existing_folder(earlier / kWorkspaceFolderName)) {
    return earlier;
  }
  return app;
}

Result<std::unique_ptr<Workspace>> setup_workspace(const fs::path& roaming_folder,
                                                   const std::vector<fs::path>& legacy_folders,
                                                   const MigrationChecks& checks) {
  // Folders of ours left without the owner's bits would hide what is in them.
  mend_application_folders(roaming_folder);
  const fs::path base = choose_base_folder(roaming_folder);
  const fs::path data = base / kWorkspaceFolderName;
  mend_data_folders(data);
  // A folder above ours that stops the start is named, with the reason.
  if (Status reached = make_private_folders_naming_where(base); !reached) {
    return fail(reached.error());
  }
  // Before anything is written, so that no write of ours is under way. The
  // migration and new businesses stage their folders in the first two.
  remove_temp_and_staged_leftovers(base);
  remove_temp_and_staged_leftovers(data);
  // A business's own files are written only in its folder, which would
  // otherwise keep a killed copy until its owner signs in.
  remove_temp_leftovers_of_subfolders(data / kBusinessesFolderName);
  if (Status migrated = migrate_legacy_workspace(base, legacy_folders, checks); !migrated) {
    return fail(migrated.error());
  }
  Result<std::string> installation_id = obtain_installation_id(base);
  if (!installation_id) return fail(installation_id.error());
  return std::make_unique<Workspace>(data, std::move(*installation_id));
}

Result<std::unique_ptr<Workspace>> setup_app() {
  Result<fs::path> roaming = roaming_data_folder();
  if (!roaming) return fail(roaming.error());
  return setup_workspace(*roaming, legacy_folders_from_environment(),
                         standard_migration_checks());
}

}  // namespace orvane
