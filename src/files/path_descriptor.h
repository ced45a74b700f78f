// Files held by a descriptor that only names them (O_PATH). Such a
// descriptor opens a folder whatever its mode, even 0000, and a change made
// through it reaches that very file, never whatever holds its name by then.
#pragma once

#include <sys/types.h>

#include "files/unique_fd.h"

namespace orvane {

// The entry `name` of the folder open as `parent_fd` (AT_FDCWD for a path),
// opened as a path only and never through a link at its end; `flags` may
// add O_DIRECTORY. Not valid, with errno set, when it cannot be opened so.
UniqueFd open_path_only(int parent_fd, const char* name, int flags = 0);

// Gives the file held by the path-only descriptor `fd` the mode `mode`.
// False, with errno set, when that fails.
bool change_mode_through(int fd, mode_t mode);

}  // namespace orvane
