// Entries of folders on disk: whether anything is at a path, emptying a
// folder, and removing the leftovers of interrupted writes from one, without
// ever following a symbolic link out of it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"

namespace orvane {

// True when a file or folder is at `path` (links followed); false also when
// the path cannot be looked at at all.
bool entry_exists(const std::filesystem::path& path);

// Removes the entry `name` of the folder open as `folder_fd`, with everything
// below it when it is a folder. A symbolic link is removed, not followed.
using EntryRemover = std::function<Status(int folder_fd, const std::string& name)>;

Status remove_entry_without_following(int folder_fd, const std::string& name);

// Removes every entry of `folder` with `remove_entry` (the folder itself
// stays), trying each entry even after one failed. True when nothing was
// left behind; a missing folder leaves nothing. A `folder` that is itself a
// symbolic link is not entered and answers false.
bool empty_folder(const std::filesystem::path& folder,
                  const EntryRemover& remove_entry = remove_entry_without_following);

// Removes from `folder` what an atomic write killed before its rename
// leaves: each entry with a temporary name (is_temp_name) that is a regular
// file or a folder (a staged folder goes with everything in it). Every other
// entry stays, and so does a link of that name: our writers make none. A
// `folder` that is itself a link is not entered. A leftover that cannot be
// removed stays and the others are still tried. True when none is left; a
// missing folder holds none.
// Sweep a folder only while none of its writes can be under way, whose
// temporary file would go with the rest.
bool remove_temp_leftovers(const std::filesystem::path& folder,
                           const EntryRemover& remove_entry = remove_entry_without_following);

}  // namespace orvane
