#include "files/own_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "files/folder_entries.h"
#include "files/path_text.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kOwnFolderMode = 0700;

void mend_open_folder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
  if ((info.st_mode & 07777) != kOwnFolderMode) ::fchmod(fd, kOwnFolderMode);
}

void mend_subfolders(int fd) {
  const int listed = ::dup(fd);
  if (listed < 0) return;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    const UniqueFd subfolder = open_folder_at(fd, entry->d_name);
    if (subfolder.valid()) mend_open_folder(subfolder.get());
  }
  ::closedir(listing);
}

}  // namespace

void mend_own_folder(const fs::path& folder, MendReach reach) {
  const UniqueFd fd = open_folder_at(AT_FDCWD, folder.c_str());
  if (!fd.valid()) return;
  mend_open_folder(fd.get());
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
  return {};
}

}  // namespace orvane
