#include "files/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/system_text.h"
#include "files/json_file.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;


Result<std::vector<std::string>> list_entries(int folder_fd) {
  const int listing_fd = ::dup(folder_fd);
  if (listing_fd < 0) return fail(system_text(errno));
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(listing_fd);
    return fail(system_text(error));
  }
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  if (error != 0) return fail(system_text(error));
  return names;
}

using EntryFilter = std::function<bool(int folder_fd, const std::string& name)>;

// Removes each entry of the open folder that `chosen` accepts, trying each
// one even after a failure; answers the first failure.
Status remove_chosen_entries(int folder_fd, const EntryFilter& chosen,
                             const EntryRemover& remove_entry) {
  Result<std::vector<std::string>> names = list_entries(folder_fd);
  if (!names) return fail(names.error());
  Status outcome;
  for (const std::string& name : *names) {
    if (!chosen(folder_fd, name)) continue;
    Status removed = remove_entry(folder_fd, name);
    if (!removed && outcome) outcome = std::move(removed);
  }
  return outcome;
}

bool any_entry(int /*folder_fd*/, const std::string& /*name*/) { return true; }

Status clear_folder(int folder_fd, const EntryRemover& remove_entry) {
  return remove_chosen_entries(folder_fd, any_entry, remove_entry);
}

// The type bits of the entry itself (a link is not followed); none when it
// cannot be looked at.
mode_t entry_type(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return info.st_mode & S_IFMT;
}

// A regular file with a temporary name: what an atomic write leaves.
bool is_temp_file(int folder_fd, const std::string& name) {
  return is_temp_name(name) && entry_type(folder_fd, name) == S_IFREG;
}

// That, or a folder with a temporary name: what a StagedFolder leaves.
bool is_temp_file_or_folder(int folder_fd, const std::string& name) {
  if (!is_temp_name(name)) return false;
  const mode_t type = entry_type(folder_fd, name);
  return type == S_IFREG || type == S_IFDIR;
}

// When the entry `name` itself (a link not followed) was last written, if it
// is a regular file; none otherwise or when it cannot be looked at.
std::optional<std::chrono::system_clock::time_point> regular_file_written(
    int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const auto since_epoch =
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

// True when nothing chosen is left in the folder `name` of `parent_fd`
// (AT_FDCWD for a path); a missing folder leaves nothing, and a folder that
// is a link is not entered.
bool remove_chosen_entries_at(int parent_fd, const char* name, const EntryFilter& chosen,
                              const EntryRemover& remove_entry) {
  const UniqueFd open_folder = open_folder_at(parent_fd, name);
  if (!open_folder.valid()) return errno == ENOENT;
  return remove_chosen_entries(open_folder.get(), chosen, remove_entry).has_value();
}

bool remove_chosen_entries_of(const fs::path& folder, const EntryFilter& chosen,
                              const EntryRemover& remove_entry) {
  return remove_chosen_entries_at(AT_FDCWD, folder.c_str(), chosen, remove_entry);
}

Status unlink_entry(int folder_fd, const std::string& name, int flags) {
  if (::unlinkat(folder_fd, name.c_str(), flags) == 0 || errno == ENOENT) return {};
  return fail(system_text(errno));
}

Status remove_folder_entry(int folder_fd, const std::string& name) {
  const int fd =
      ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Replaced by a link or a file since it was looked at: remove that.
    if (errno == ELOOP || errno == ENOTDIR) return unlink_entry(folder_fd, name, 0);
    if (errno == ENOENT) return {};
    return fail(system_text(errno));
  }
  Status emptied;
  {
    const UniqueFd folder(fd);
    emptied = clear_folder(folder.get(), remove_entry_without_following);
  }
  if (!emptied) return emptied;
  return unlink_entry(folder_fd, name, AT_REMOVEDIR);
}

}  // namespace

UniqueFd open_folder_at(int parent_fd, const char* name) {
  return UniqueFd(::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error)) && !error;
}

Result<bool> entry_present(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  return fail(read_failure(errno, path));
}

Status remove_entry_without_following(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return fail(system_text(errno));
  }
  if (S_ISDIR(info.st_mode)) return remove_folder_entry(folder_fd, name);
  return unlink_entry(folder_fd, name, 0);
}

bool empty_folder(const fs::path& folder, const EntryRemover& remove_entry) {
  return remove_chosen_entries_of(folder, any_entry, remove_entry);
}

Status remove_file_without_following(int folder_fd, const std::string& name) {
  // Without AT_REMOVEDIR a folder put there since it was looked at stays.
  return unlink_entry(folder_fd, name, 0);
}

bool remove_temp_leftovers(const fs::path& folder, const EntryRemover& remove_entry) {
  return remove_chosen_entries_of(folder, is_temp_file, remove_entry);
}

bool remove_temp_and_staged_leftovers(const fs::path& folder, const EntryRemover& remove_entry) {
  return remove_chosen_entries_of(folder, is_temp_file_or_folder, remove_entry);
}

bool remove_stale_temp_files(int folder_fd, const TempNameForm& form,
                             std::chrono::system_clock::time_point cutoff,
                             const EntryRemover& remove_entry) {
  auto stale = [&form, cutoff](int listed_fd, const std::string& name) {
    if (!is_temp_name(name, form)) return false;
    const auto written = regular_file_written(listed_fd, name);
    return written && *written < cutoff;
  };
  // Listed through a handle of its own, so that the caller's stays where it was.
  return remove_chosen_entries_at(folder_fd, ".", stale, remove_entry);
}

bool remove_temp_leftovers_of_subfolders(const fs::path& folder,
                                         const EntryRemover& remove_entry) {
  const UniqueFd open_folder = open_folder_at(AT_FDCWD, folder.c_str());
  if (!open_folder.valid()) return errno == ENOENT;
  Result<std::vector<std::string>> names = list_entries(open_folder.get());
  if (!names) return false;
  bool none_left = true;
  for (const std::string& name : *names) {
    if (entry_type(open_folder.get(), name) != S_IFDIR) continue;
    if (!remove_chosen_entries_at(open_folder.get(), name.c_str(), is_temp_file, remove_entry)) {
      none_left = false;
    }
  }
  return none_left;
}

}  // namespace orvane
