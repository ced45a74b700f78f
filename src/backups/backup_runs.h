// Making and showing the automatic backups of one business.
//
// create_backup is the one routine that writes a backup file. It writes one
// when forced, or when automatic backups are enabled and the newest own copy
// dated at or before now is at least the interval old (or there is none);
// then it rotates the folder down to `keep` own copies and records the run in
// the history file. backup_status_of builds the status record and writes
// nothing.
//
// An own copy is a listed file that parses whole as JSON and names this
// backup kind and this workspace key. A copy dated after now (the clock was
// set back since) proves no recent backup, so it never puts the next one off.
//
// Promises:
// - The callers hold the workspace's session lock; nothing here takes a lock
//   or starts a thread.
// - A run that is not due reads the settings, the history and two folder
//   listings, and checks the newest listed files dated at or before now
//   until one is an own copy. A check reads a file only when the program has
//   not read or written it as it now is (backup_copies.h), in this run or,
//   through the checks kept in the business folder (backup_checks_file.h),
//   an earlier one: in a folder of copies the program made or checked
//   before, it reads none, also after a start.
// - create_backup rewrites the kept checks only when what it remembers of
//   the folder changed; backup_status_of reads them and writes nothing.
// - A failed run leaves the files it had not yet written as they were,
//   records its text as the history's lastError (lastBackup unchanged) and
//   answers that text; a history file that cannot be read is left unchanged.
// - Rotation counts and deletes own copies only: anything else in the folder
//   stays and never takes the place of an own copy. It checks no file while
//   the folder holds no more files than the copies to keep, and reads only
//   the files its checks do not remember.
// - The status's lastBackup is the newest own copy dated at or before now,
//   and its nextBackup one interval after that: never more than one interval
//   after now. Every listed file stays in its files.
// - Time sums saturate at the signed 64-bit limits, so a hand-edited
//   interval never wraps around into a backup that is always (or never) due.
// - Backup files are written with mode 0600, their folders with 0700.
#pragma once

#include <cstdint>
#include <filesystem>

#include "backups/backup_records.h"
#include "base/result.h"

namespace orvane {

inline constexpr const char* kRotationFailedPrefix =
    "Backup saved, but older copies could not be removed: ";
inline constexpr const char* kBackupTooLargeText =
    "The bookings are too large for an automatic backup. Export a JSON backup instead.";
inline constexpr const char* kClockBefore1970Text =
    "The computer's clock reads a time before 1970, so no backup was made.";

// `now` is the current time in whole seconds since 1970 (UTC).
Result<BackupStatus> create_backup(const std::filesystem::path& data_folder,
                                   const std::filesystem::path& business_folder, bool force,
                                   std::int64_t now);

Result<BackupStatus> backup_status_of(const std::filesystem::path& data_folder,
                                      const std::filesystem::path& business_folder,
                                      std::int64_t now);

// The backup entries of the business's backup folder: check_chosen_folder,
// then list_backup_files.
Result<std::vector<BackupEntry>> list_business_backups(const std::filesystem::path& folder,
                                                       const BackupSettings& settings);

}  // namespace orvane
