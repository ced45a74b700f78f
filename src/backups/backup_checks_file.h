// What the checks of a business's backup folder found (backup_copies.h),
// kept in a file in the business folder from one run of the program to the
// next, so that the first backup after a start reads only the files that
// are new or changed since an earlier run checked them, not every copy.
//
// The file is the program's own notebook, never the owner's data: it lies
// beside the business's records, not in the owner's chosen backup folder,
// and it names files of the backup folder by name alone. An entry is only
// believed while the file it names has all the marks it had when checked,
// so a file written over, replaced or moved in since reads again, and an
// entry that names a file in another folder matches nothing there.
//
// Promises:
// - recall_copy_checks reads the file once per business in the program's
//   run; a file that is missing, damaged, larger than kMaxChecksFileBytes or
//   of another form is ignored, and its files are simply read again.
// - keep_copy_checks writes the file (atomically, mode 0600) only when what
//   is remembered has changed since the file was last read or written, and
//   then only when its text changes; it holds at most kMaxKeptChecks
//   entries, for files the backup folder holds now. It never creates the
//   business folder, and a failure to write is not reported: the checks
//   are only read again.
// - Callers hold the business's session lock, as the backup runs do.
#pragma once

#include <cstddef>
#include <filesystem>

namespace orvane {

inline constexpr const char* kBackupChecksFileName = "automatic-backup-checks.json";
inline constexpr std::size_t kMaxKeptChecks = 1'000;
inline constexpr std::size_t kMaxChecksFileBytes = 1'000'000;

// Remembers the checks kept for the files of `backup_folder`, once per
// business in the program's run.
void recall_copy_checks(const std::filesystem::path& business_folder,
                        const std::filesystem::path& backup_folder);

// Keeps what is remembered of the files now in `backup_folder`.
void keep_copy_checks(const std::filesystem::path& business_folder,
                      const std::filesystem::path& backup_folder);

// Forgets every check and which businesses' files were read, as a program
// that has just started knows nothing (tests and the bench start afresh so).
void forget_checks_of_this_run();

}  // namespace orvane
