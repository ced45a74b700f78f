#include "app/reset_command.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/command_registry.h"
#include "app/installation_id.h"
#include "app/legacy_migration.h"
#include "auth/account_files.h"
#include "auth/business_profile.h"
#include "db/database.h"
#include "files/folder_entries.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Reset deletes these, in this order, from each legacy folder; whatever else
// is there stays.
constexpr std::array<const char*, 3> kLegacyDataFiles = {kOwnerFileName, kRegistrationFileName,
                                                        kBookingsCopyFileName};

// True when none of the legacy data files is left.
bool delete_legacy_files(const std::vector<fs::path>& legacy_folders) {
  bool complete = true;
  for (const fs::path& folder : legacy_folders) {
    if (!entry_exists(folder)) continue;
    for (const char* name : kLegacyDataFiles) {
      const fs::path file = folder / name;
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) complete = false;
    }
  }
  return complete;
}

}  // namespace

Status reset_app_data(Workspace& workspace, const std::vector<fs::path>& legacy_folders,
                      const EntryRemover& remove_entry) {
  auto syncing = workspace.portal_sync.try_lock();
  if (!syncing) return fail(kResetWhileSyncingText);
  Result<SessionGuard> session = lock_state(workspace);
  if (!session) return fail(session.error());

  // Signing out and returning the session to its start value are one step:
  // the session lock is held throughout, so nobody can tell them apart.
  **session = signed_out_session(workspace.data_dir);

  bool complete = empty_folder(workspace.data_dir, remove_entry);
  complete = delete_legacy_files(legacy_folders) && complete;
  // A failure keeps the old identifier, which is harmless: it only names
  // this installation to the portal. The Workspace keeps its copy until the
  // next start.
  [[maybe_unused]] Status renewed = renew_installation_id(workspace.data_dir.parent_path());

  if (!complete) return fail(kResetIncompleteText);
  return {};
}

std::vector<CommandRow> reset_commands(AppState& state) {
  return {
      {{"reset_app_data", CommandKind::sync, {}},
       CommandHandler([&state](const CommandCall&) -> Result<nlohmann::json> {
         if (!state.workspace) return fail(kNotSetUpText);
         Status reset = reset_app_data(*state.workspace, legacy_folders_from_environment());
         if (!reset) return fail(reset.error());
         return nullptr;
       })},
  };
}

}  // namespace orvane
