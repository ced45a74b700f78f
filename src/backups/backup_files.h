// Where the backups of a business lie and which files there count as
// backups: the workspace key, the backup folder, the names of backup files
// and the listing of a folder.
//
// Promises:
// - A listing reads names and sizes only; no backup file is opened. It
//   keeps plain files (never links or folders) named "orvane-auto-", a
//   time in decimal, "-", a UUID and ".json", of at most
//   kMaxListedBackupBytes, whatever they hold: which of them are this
//   workspace's copies is for the runs to read (backup_runs.h).
// - An owner's chosen folder is used only while it is an absolute path to
//   an existing folder: otherwise the backups there are unavailable, and
//   nothing is created in its place (a drive that is not plugged in must not
//   become an empty folder on the system disk).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backups/backup_records.h"
#include "base/result.h"

namespace orvane {

inline constexpr std::string_view kBackupNamePrefix = "orvane-auto-";
inline constexpr std::string_view kBackupNameSuffix = ".json";
// A backup holds the store's form of the document, which a save keeps
// within the 10,000,000-byte storage limit; the bound leaves room for the
// larger forms a store written by an earlier build may hold. create_backup
// refuses to write a larger one, so no copy it makes is ever left unlisted,
// unrotated and unrestorable.
inline constexpr std::uint64_t kMaxListedBackupBytes = 25'000'000;
inline constexpr const char* kDefaultBackupsFolderName = "backups";
inline constexpr const char* kChosenBackupsFolderName = "Orvane Bookings Backups";

inline constexpr const char* kInvalidWorkspaceText = "Invalid workspace";
inline constexpr const char* kBackupFolderUnavailablePrefix = "Backup folder is unavailable: ";
// A relative folder would be taken from wherever the program was started.
inline constexpr const char* kFolderNotAbsoluteText =
    "Backup folder is unavailable: the folder is not an absolute path";
inline constexpr const char* kCannotReadBackupFolderPrefix = "Cannot read backup folder: ";

// The business folder's own name as text (invalid UTF-8 replaced by U+FFFD);
// kInvalidWorkspaceText for a root or a path ending in "..".
Result<std::string> workspace_key(const std::filesystem::path& business_folder);

// data folder/backups/<key>, or <chosen folder>/Orvane Bookings Backups/<key>
// with the chosen folder as stored (not resolved).
Result<std::filesystem::path> backup_folder(const std::filesystem::path& data_folder,
                                            const std::filesystem::path& business_folder,
                                            const BackupSettings& settings);

// Success without a chosen folder; else kBackupFolderUnavailablePrefix and
// why, unless it is an absolute path to an existing folder.
Status check_chosen_folder(const BackupSettings& settings);

// The backup entries of `folder`, newest first (equal times by name,
// greatest first). A missing folder lists as empty; failures answer
// kCannotReadBackupFolderPrefix and the system's text, or the system's text
// alone when reading an entry fails, each followed by " at path " and the
// folder.
Result<std::vector<BackupEntry>> list_backup_files(const std::filesystem::path& folder);

// The time a backup file's name carries, when the name is a backup's.
std::optional<std::int64_t> backup_time_of_name(std::string_view name);

// "orvane-auto-<now>-<random version 4 UUID>.json"; a text when the random
// source does not answer.
Result<std::string> new_backup_name(std::int64_t now);

}  // namespace orvane
