// Replacing the program's own executable and starting it again (Linux).
//
// The new file is written beside the old one under a temporary name and
// renamed over it, so the path always holds a whole program; the running
// process keeps its old image until it starts the new one with exec, which
// keeps its process id and lets the single-instance guard go with the old
// image (every descriptor is closed on exec), so the new copy is the first
// copy again rather than one that hands over to itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace orvane {

// The file the running process was started from, as the kernel knows it;
// an error when it was removed or renamed since.
Result<std::filesystem::path> running_executable();

// Writes `bytes` to a temporary file beside `target` with `target`'s
// permission bits (0755 when there is no file yet), flushes it and renames
// it over `target`. On failure the temporary file is gone and `target` is as
// it was.
Status replace_executable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Runs `executable` in place of this process with this process's command
// line and environment. Answers only when that failed.
Status restart_as(const std::filesystem::path& executable);

}  // namespace orvane
