// Changing what the automatic backups of a business do: configure_backups
// checks and stores new preferences; restore_backup puts one listed backup
// back as the stored document, after a recovery copy of the current one.
//
// Promises:
// - The callers hold the workspace's session lock; nothing here takes one.
// - A refused configuration changes nothing; a stored one is the record as
//   given (the folder text as passed, not resolved).
// - A chosen folder must be an absolute path to an existing folder outside
//   the data folder (compared after resolving links), with no control
//   character in its text.
// - A restore reads only a file that the listing of the business's own
//   backup folder names, so no text from the page can lead it to another
//   path; it changes nothing before the backup has passed every check and
//   the recovery copy is written.
// - A restore takes only a document that a save would take, with the same
//   checks and texts, so whatever it restores can be saved again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "backups/backup_records.h"
#include "base/result.h"

namespace orvane {

inline constexpr const char* kInvalidBackupSettingsText =
    "Choose a valid backup frequency and keep 7–100 copies.";
inline constexpr const char* kFolderInsideDataText =
    "Choose a backup folder outside the application data directory.";
inline constexpr const char* kCannotUseBackupFolderPrefix = "Cannot use backup folder: ";

inline constexpr const char* kUnlistedBackupText = "Choose an existing backup from this workspace.";
inline constexpr const char* kBackupGoneText = "Backup no longer exists";
inline constexpr const char* kForeignBackupText =
    "This is not a valid backup for the signed-in workspace.";
inline constexpr const char* kInvalidBackupText = "Invalid backup";

Result<BackupStatus> configure_backups(const std::filesystem::path& data_folder,
                                       const std::filesystem::path& business_folder,
                                       const BackupSettings& settings, std::int64_t now);

// `id` is a backup entry's id; `now` as for create_backup.
Status restore_backup(const std::filesystem::path& data_folder,
                      const std::filesystem::path& business_folder, const std::string& id,
                      std::int64_t now);

}  // namespace orvane
