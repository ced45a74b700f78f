/*
 * Makes a private folder under a random temporary name and ties its life to a StagedFolder. While
 * staged_ is set, the destructor deletes the folder and everything in it. move_to clears staged_
 * only after the rename has succeeded, so a failed or skipped move leaves nothing behind. The
 * rename never replaces an existing target, and the parent is flushed afterwards.
 */
#include "files/staged_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <optional>
#include <system_error>
#include <utility>

#include "base/system_text.h"
#include "files/private_folders.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kTempFolderNameAttempts = 16;
constexpr const char* kNoRandomFolderNameText = "No random source for a temporary folder name.";


// Refuses to replace an existing target, which a plain rename would do for
// an empty folder. File systems without that flag get a plain rename.
int rename_without_replacing(const fs::path& from, const fs::path& to) {
  // Only EINVAL and ENOSYS are taken to mean the flag itself is unsupported; any other failure,
  // EEXIST included, is returned as it is.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(to, ignored))) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

}  // namespace

Result<StagedFolder> StagedFolder::create(const fs::path& parent) {
  int error = EEXIST;
  // Starting from EEXIST lets the first attempt run. Only a name collision earns another try; any
  // other error ends the loop, and after 16 collisions the EEXIST text is returned.
  for (int attempt = 0; attempt < kTempFolderNameAttempts && error == EEXIST; ++attempt) {
    std::optional<std::string> name = random_temp_name();
    if (!name) return fail(kNoRandomFolderNameText);
    fs::path path = parent / *name;
    error = make_private_folder(path);
    if (error == 0) return StagedFolder(std::move(path));
  }
  return fail(system_text(error));
}

StagedFolder::StagedFolder(StagedFolder&& other) noexcept
    : path_(std::move(other.path_)), staged_(std::exchange(other.staged_, false)) {}

StagedFolder::~StagedFolder() {
  std::error_code ignored;
  if (staged_) fs::remove_all(path_, ignored);
}

Status StagedFolder::move_to(const fs::path& target) {
  if (rename_without_replacing(path_, target) != 0) return fail(system_text(errno));
  staged_ = false;
  sync_folder(target.parent_path());
  return {};
}

}  // namespace orvane
