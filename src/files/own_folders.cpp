#include "files/own_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/system_text.h"
#include "files/path_descriptor.h"
#include "files/path_text.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kOwnFolderMode = 0700;

// `fd` holds the folder as a path only: a folder its owner cannot read
// (0000, 0300) could not be opened any other way.
void mend_folder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
  if ((info.st_mode & 07777) != kOwnFolderMode) change_mode_through(fd, kOwnFolderMode);
}

// Lists the folder held by `fd` through that descriptor (it can be read once
// it is mended) and mends each folder in it.
void mend_subfolders(int fd) {
  const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    const UniqueFd subfolder = open_path_only(::dirfd(listing), entry->d_name, O_DIRECTORY);
    if (subfolder.valid()) mend_folder(subfolder.get());
  }
  ::closedir(listing);
}

}  // namespace

void mend_own_folder(const fs::path& folder, MendReach reach) {
  const UniqueFd fd = open_path_only(AT_FDCWD, folder.c_str(), O_DIRECTORY);
  if (!fd.valid()) return;
  mend_folder(fd.get());
  if (reach == MendReach::folder_and_subfolders) mend_subfolders(fd.get());
}

fs::path where_path_stops(const fs::path& path) {
  fs::path at = path;
  for (;;) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0 || at == at.parent_path()) return at;
    at = at.parent_path();
  }
}

Status make_private_folders_naming_where(const fs::path& folder) {
  Status made = make_private_folders(folder);
  if (!made) return fail(at_path(made.error().text(), where_path_stops(folder)));
  // A folder already there that this user cannot enter (another user's, or
  // one that no mend could reach) stops the way as surely.
  if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0) {
    return fail(at_path(system_text(errno), folder));
  }
  return {};
}

}  // namespace orvane
