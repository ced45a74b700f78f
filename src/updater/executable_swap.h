// Replacing the program's own executable and starting it again (Linux).
//
// The new file is written beside the old one under a temporary name, started
// once for the self-check, and renamed over it only when it answered, so the
// path always holds a whole program that starts here; the running
// process keeps its old image until it starts the new one with exec, which
// keeps its process id and lets the single-instance guard go with the old
// image (every descriptor is closed on exec), so the new copy is the first
// copy again rather than one that hands over to itself.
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

// Writes `bytes` to a temporary file beside `target`, flushes it, starts it
// for the self-check (updater/self_check.h) and, once it passed, gives it
// `target`'s permission bits (0755 when there is no file yet) and renames it
// over `target`. On failure the temporary file is gone and `target` is as it
// was.
Status replace_executable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// The arguments this process was started with, program name first, as the
// kernel keeps them. Read before the file is replaced, so that nothing but
// the exec itself can fail after it.
Result<std::vector<std::string>> own_command_line();

// Runs `executable` in place of this process with `arguments` and this
// process's environment. Answers only when that failed.
Status restart_as(const std::filesystem::path& executable, std::vector<std::string> arguments);

}  // namespace orvane
