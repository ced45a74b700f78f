// Entries of folders on disk: whether anything is at a path, emptying a
// folder, and removing the leftovers of interrupted writes from one (or from
// each folder in it), without ever following a symbolic link out of it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"

namespace orvane {

// True when a file or folder is at `path` (links followed); false also when
// the path cannot be looked at at all.
bool entry_exists(const std::filesystem::path& path);

// Whether a file or folder is at `path` (links followed): false only when
// nothing is there (a dangling link counts as nothing). Any other failure to
// look, such as a folder on the way that may not be searched or a file where
// a folder belongs, is read_failure's text (json_file.h): a reader must not
// take a place it cannot see for an empty one.
Result<bool> entry_present(const std::filesystem::path& path);

// The folder `name` of `parent_fd` (AT_FDCWD for a path), never reached
// through a link; not valid, with errno set, when it cannot be opened so.
UniqueFd open_folder_at(int parent_fd, const char* name);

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

// Removes the entry `name` of the folder open as `folder_fd` when it is not a
// folder; a link is removed, not followed. A folder there stays, with the
// system's text.
Status remove_file_without_following(int folder_fd, const std::string& name);

// Removes from `folder` what an atomic write killed before its rename
// leaves: each regular file with a temporary name (is_temp_name). Every
// other entry stays: a folder of that name (our writers of files make none,
// and a chosen backup folder may hold the user's own) and a link of that
// name. A `folder` that is itself a link is not entered. A leftover that
// cannot be removed stays and the others are still tried. True when none is
// left; a missing folder holds none.
// Sweep a folder only while none of its writes can be under way, whose
// temporary file would go with the rest.
bool remove_temp_leftovers(const std::filesystem::path& folder,
                           const EntryRemover& remove_entry = remove_file_without_following);

// remove_temp_leftovers for a folder that StagedFolder stages in: a folder
// with a temporary name goes too, with everything in it (links below it are
// removed, not followed).
bool remove_temp_and_staged_leftovers(
    const std::filesystem::path& folder,
    const EntryRemover& remove_entry = remove_entry_without_following);

// Removes from the folder open as `folder_fd` each regular file directly in
// it named in exactly the form `form` and last written before `cutoff`: what
// a writer killed before its rename left, old enough that no running writer
// still owns it. Such a sweep may run beside other writers of that form and
// in a folder of the user's own: every other entry stays, a link is never
// followed and a folder never entered. A leftover that cannot be removed
// stays and the others are still tried. True when none is left.
bool remove_stale_temp_files(int folder_fd, const TempNameForm& form,
                             std::chrono::system_clock::time_point cutoff,
                             const EntryRemover& remove_entry = remove_file_without_following);

// remove_temp_leftovers for each folder directly in `folder`, one level
// deep; a link to a folder, there or as `folder` itself, is not entered.
// True when none is left; a missing `folder` holds none.
bool remove_temp_leftovers_of_subfolders(
    const std::filesystem::path& folder,
    const EntryRemover& remove_entry = remove_file_without_following);

}  // namespace orvane
