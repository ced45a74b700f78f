// Which listed backup files are whole copies of one workspace: the file
// parses whole as JSON (what the stored-file reader accepts, or less) and
// names this backup kind and the workspace key. Anything else (a damaged or
// foreign file, a link, a file being written) is not a copy.
//
// What a check found is remembered for the program's run (and kept from one
// run to the next by backup_checks_file.h), so that the check that runs on
// every save, and the rotation of a full folder, read only files that are new
// or changed instead of every copy whole. A file is known by its path,
// device, inode, size, and modification and change times (ns): any write,
// rename over it or replacement changes one of them, and the change time
// cannot be set back by ordinary means, so such a file is read again.
//
// Promises:
// - A file that was read is remembered only once its modification time is at
//   least kSettledSeconds behind the system clock. A file written twice
//   within one tick of its file system's clock (a few milliseconds here, two
//   seconds on a FAT drive) keeps the same marks, so a file that may still
//   change is read at every check.
// - A copy this program has just written is remembered as it is written: it
//   is never changed afterwards, and its name holds a fresh random UUID.
// - Every function may be called from any thread at once; no file is read
//   while the shared memory is locked.
// - Each read of a file is counted (backup_copy_reads), for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::int64_t kSettledSeconds = 2;

// What tells a file apart from the same file changed or another file put in
// its place.
struct FileMarks {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileMarks&) const = default;
};

// What a check of a file found: the file's marks when it was read, and the
// workspace key of a whole copy (none for any other file).
struct CopyCheck {
  FileMarks marks;
  std::optional<std::string> owner;
};

// Whether `file` is a whole backup copy of the workspace `key`; reads the
// file only when it is not remembered as it is now.
bool is_whole_copy_of(const std::filesystem::path& file, std::string_view key);

// Remembers `file`, which this program has just written, as a copy of `key`.
void remember_written_copy(const std::filesystem::path& file, std::string_view key);

// Forgets what was remembered about `file` (after it was deleted).
void forget_copy(const std::filesystem::path& file);

// What is remembered of `file`: the check as it was found, which the file
// may no longer match.
std::optional<CopyCheck> remembered_check(const std::filesystem::path& file);

// Remembers `check` of `file`, found by an earlier run of the program,
// unless something is remembered of `file` already (which is newer).
void recall_check(const std::filesystem::path& file, const CopyCheck& check);

// Grows with every change to what is remembered, so that whoever keeps the
// checks sees when there is something new to keep.
std::uint64_t remembered_checks_version();

// Forgets everything remembered, as a program that has just started knows
// nothing (tests and the bench start a run afresh so).
void forget_all_copies();

// How many times a backup file has been read by is_whole_copy_of since the
// program started.
std::uint64_t backup_copy_reads();

}  // namespace orvane
