// Replacing the program's own executable and starting it again (Linux).
//
// The new file is written beside the old one under a name of the staged form
// ("." and the program's file name, ".update-", six random letters or
// digits), locked (flock) from its creation to its rename, given its final
// permissions, started once from its open file for the self-check, and
// renamed over the old one when it answered and, just before the rename, its
// name still named the file that was checked. So the path holds either the
// old program or a whole new file. What the check guards against is a signed
// package that cannot start on this computer; a process of the same user can
// still write into the staged file, or rename another file over its name,
// between the check and the rename, and that file is then installed.
// The running process keeps its old image until it starts the new one with
// exec, which keeps its process id and lets the single-instance guard go with
// the old image (every descriptor is marked close-on-exec first), so the new
// copy is the first copy again rather than one that hands over to itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace orvane {

// The file the running process was started from, as the kernel knows it;
// an error when it was removed or renamed since.
Result<std::filesystem::path> running_executable();

// Writes `bytes` to a staged file beside `target`, gives it `target`'s
// permission bits (0755 when there is no file yet), flushes it, starts it
// for the self-check (updater/self_check.h) and, once it passed, renames it
// over `target` unless, when looked at just before, another file had taken
// its name. On failure the staged name is gone and `target` is as it was.
Status replace_executable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Removes from `executable`'s folder what installs cut short left: regular
// files of this user's named in the staged form of `executable` that it can
// lock without waiting. A staged file an install under way holds (this
// copy's or another's) stays, as do links (and what they point at), folders
// and every other file.
void remove_staged_updates(const std::filesystem::path& executable);

// The arguments this process was started with, program name first, as the
// kernel keeps them. Read before the file is replaced, so that nothing but
// the exec itself can fail after it.
Result<std::vector<std::string>> own_command_line();

// Runs `executable` in place of this process with `arguments` and this
// process's environment. Answers only when that failed.
Status restart_as(const std::filesystem::path& executable, std::vector<std::string> arguments);

}  // namespace orvane
