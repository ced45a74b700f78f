// Which listed backup files are whole copies of one workspace: the file
// parses whole as JSON (what the stored-file reader accepts, or less) and
// names this backup kind and the workspace key. Anything else (a damaged or
// foreign file, a link, a file being written) is not a copy.
//
// What a check found is remembered for the program's run, so that the check
// that runs on every save, and the rotation of a full folder, read only files
// that are new or changed instead of every copy whole. A file is known by its
// path, device, inode, size, and modification and change times (ns): any
// write, rename over it or replacement changes one of them, so such a file is
// read again.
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
#include <string_view>

namespace orvane {

inline constexpr std::int64_t kSettledSeconds = 2;

// Whether `file` is a whole backup copy of the workspace `key`; reads the
// file only when it is not remembered as it is now.
bool is_whole_copy_of(const std::filesystem::path& file, std::string_view key);

// Remembers `file`, which this program has just written, as a copy of `key`.
void remember_written_copy(const std::filesystem::path& file, std::string_view key);

// Forgets what was remembered about `file` (after it was deleted).
void forget_copy(const std::filesystem::path& file);

// How many times a backup file has been read by is_whole_copy_of since the
// program started.
std::uint64_t backup_copy_reads();

}  // namespace orvane
