// The program's own folders as a start finds them. A folder the program made
// may have lost the owner's bits since (a umask that took them, an earlier
// build, the owner's own chmod), and then nothing in it can be reached: such
// a folder is given back mode 0700. A folder above them, which the program
// does not own, is never changed; when it stops a start, the failure names it.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace orvane {

// How far mend_own_folder reaches.
enum class MendReach {
  folder,                 // the folder alone
  folder_and_subfolders,  // and each folder directly inside it
};

// Gives the existing folder `folder` mode 0700 when it belongs to this user
// and is not a link, whatever its mode was (0000 too): it is opened as a
// path only, without following a link, and changed through that
// descriptor, never through its name; its subfolders, when asked, are
// opened through it in the same way. Anything else (missing, a link,
// another user's, a folder that cannot be opened) is left as it is.
void mend_own_folder(const std::filesystem::path& folder, MendReach reach = MendReach::folder);

// Where the way to `path` stops: `path` itself when it can be looked at,
// else the deepest folder above it that can (the one that cannot be searched
// or written in), or a file where a folder should be.
std::filesystem::path where_path_stops(const std::filesystem::path& path);

// make_private_folders(folder), whose failure text is followed by " at path "
// and the quoted path where the way to `folder` stops, e.g.
// `Permission denied at path "/home/ada/.local"`. A `folder` already there
// that this user cannot enter fails the same way, naming it.
Status make_private_folders_naming_where(const std::filesystem::path& folder);

}  // namespace orvane
