/*
 * Checks and stores a business's backup preferences, and restores one listed backup as the stored
 * document. configure_backups refuses out-of-range values and bad folder choices, creates the
 * backup folder, writes the settings, and then answers the status those stored settings give.
 * restore_backup finds the backup through the stored settings and the folder's listing, checks its
 * kind, version and workspace key, and validates its document as a save would. Only then does it
 * force a recovery copy of the current document and save the restored one, so a failure at any
 * earlier step leaves the store as it was.
 */
#include "backups/backup_settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "backups/backup_files.h"
#include "backups/backup_runs.h"
#include "base/system_text.h"
#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "files/path_compare.h"
#include "files/private_folders.h"
#include "storage/availability_validation.h"
#include "storage/document_validation.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The interval must equal one of these exactly: 3 hours is refused even though it lies between 1
// and 6.
constexpr std::array<std::int64_t, 4> kIntervalChoices = {1, 6, 12, 24};
// Both bounds are inclusive: 7 and 100 copies pass, while 6 and 101 fail.
constexpr std::uint64_t kFewestCopies = 7;
constexpr std::uint64_t kMostCopies = 100;

bool in_range(const BackupSettings& settings) {
  return std::ranges::find(kIntervalChoices, settings.interval_hours) != kIntervalChoices.end() &&
         settings.keep >= kFewestCopies && settings.keep <= kMostCopies;
}

// An absolute path to an existing folder outside the data folder.
Status check_folder_choice(const fs::path& data_folder, const std::string& folder) {
  // The system calls stop at a NUL, so the folder checked would not be the
  // one stored.
  if (has_control_character(folder)) {
    return fail(kBackupFolderUnavailablePrefix + system_text(EINVAL));
  }
  const fs::path chosen(folder);
  // A relative path is refused before any file system call, so the answer never depends on the
  // process's working folder.
  if (!chosen.is_absolute()) {
    return fail(kFolderNotAbsoluteText);
  }
  std::error_code error;
  // canonical resolves links and needs the path to exist, so a missing folder fails here with the
  // unavailable-folder text.
  const fs::path resolved = fs::canonical(chosen, error);
  if (error) return fail(kBackupFolderUnavailablePrefix + error.message());
  if (!fs::is_directory(resolved, error)) return fail(kFolderInsideDataText);
  // The data folder is resolved too, so a link that leads into it is caught by comparing the two
  // resolved forms.
  const fs::path data = fs::canonical(data_folder, error);
  if (error) return fail(error.message());
  if (lies_within(resolved, data)) return fail(kFolderInsideDataText);
  return {};
}

// Kind, version and workspace key of a backup file's value.
bool is_backup_of(const json& file, const std::string& key) {
  // A file whose top-level value is an array or a text is never a backup.
  if (!file.is_object()) return false;
  const auto kind = file.find("kind");
  const auto version = file.find("version");
  const auto owner = file.find("workspaceKey");
  // The kind and version are compared as JSON values, so a version written as a string or a
  // fraction fails, and the owner must be a string equal to the key.
  return kind != file.end() && *kind == kBackupKind && version != file.end() &&
         version->is_number_integer() && *version == kBackupVersion && owner != file.end() &&
         owner->is_string() && owner->get_ref<const std::string&>() == key;
}

// The listed backup `id`, read and checked.
Result<json> read_listed_backup(const fs::path& data_folder, const fs::path& business_folder,
                                const std::string& id) {
  // The folder searched comes from the stored settings, never from the caller, so the page can
  // pick only among the configured folder's files.
  Result<BackupSettings> settings = read_backup_settings(business_folder);
  if (!settings) return fail(settings.error());
  Result<fs::path> folder = backup_folder(data_folder, business_folder, *settings);
  if (!folder) return fail(folder.error());
  Result<std::vector<BackupEntry>> entries = list_business_backups(*folder, *settings);
  if (!entries) return fail(entries.error());
  // The id must match a listed entry exactly, so an id such as a relative path that the listing
  // does not name is refused before anything is read.
  if (std::ranges::none_of(*entries, [&](const BackupEntry& entry) { return entry.id == id; })) {
    return fail(kUnlistedBackupText);
  }
  Result<std::optional<json>> file = read_json_file(*folder / id);
  if (!file) return fail(file.error());
  // A file that was listed but removed before this read gives no value.
  if (!*file) return fail(kBackupGoneText);
  Result<std::string> key = workspace_key(business_folder);
  if (!key) return fail(key.error());
  if (!is_backup_of(**file, *key)) return fail(kForeignBackupText);
  return std::move(**file);
}

}  // namespace

Result<BackupStatus> configure_backups(const fs::path& data_folder, const fs::path& business_folder,
                                       const BackupSettings& settings, std::int64_t now) {
  // The range is checked first, so refused settings touch no folder and no file.
  if (!in_range(settings)) return fail(kInvalidBackupSettingsText);
  if (settings.folder) {
    if (Status chosen = check_folder_choice(data_folder, *settings.folder); !chosen) {
      return fail(chosen.error());
    }
  }
  Result<fs::path> folder = backup_folder(data_folder, business_folder, settings);
  if (!folder) return fail(folder.error());
  // The folder is created before the settings are stored, so stored settings never name a folder
  // that could not be made.
  if (Status made = make_private_folders(*folder); !made) {
    return fail(kCannotUseBackupFolderPrefix + made.error().text());
  }
  if (Status stored =
          write_backup_settings(business_folder / kBackupSettingsFileName, settings);
      !stored) {
    return fail(stored.error());
  }
  // The status is built after the write, so it reflects the new settings.
  return backup_status_of(data_folder, business_folder, now);
}

Status restore_backup(const fs::path& data_folder, const fs::path& business_folder,
                      const std::string& id, std::int64_t now) {
  Result<json> file = read_listed_backup(data_folder, business_folder, id);
  if (!file) return fail(file.error());
  const auto data = file->find("data");
  if (data == file->end()) return fail(kInvalidBackupText);
  // Checked as a save would be, so that a restored document can be saved
  // again; a backup's form of it measures as the document did.
  if (Status valid = validate_document_to_save(*data); !valid) return valid;
  if (Status valid = validate_availability(*data); !valid) return valid;

  // With force set, the copy is written even when backups are disabled or not due; if it fails,
  // the store is still unchanged.
  Result<BackupStatus> recovery = create_backup(data_folder, business_folder, true, now);
  if (!recovery) return fail(recovery.error());
  // The document is saved only after the recovery copy of the current one exists.
  if (Status stored = save_document(business_folder / kDatabaseFileName, *data); !stored) {
    return stored;
  }
  // The store holds the restored document; the copy is read only while the
  // store is empty, so a failure to rewrite it loses nothing.
  [[maybe_unused]] Status copied = write_json_atomic(business_folder / kBookingsCopyFileName, *data);
  return {};
}

}  // namespace orvane
