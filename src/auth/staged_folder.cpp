/*
 * Makes folders with mode 0700 and stages new folders under temporary names. StagedFolder::create
 * makes a uniquely named hidden folder in a parent, the caller fills it, and move_to renames it
 * onto its target without replacing anything there. If move_to is never called or fails, the
 * destructor removes the staged folder and everything in it.
 */
#include "auth/staged_folder.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempPrefix = ".tmp";
constexpr std::size_t kTempSuffixLength = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Random bytes at or above this would favour the alphabet's first letters.
constexpr unsigned kUnbiasedByteLimit = 256 - 256 % kTempAlphabet.size();
// Further names are tried only while mkdir keeps failing with EEXIST.
constexpr int kTempNameAttempts = 16;
constexpr const char* kNoRandomText = "No random source for a temporary folder name.";

std::string system_text(int error_number) {
  return std::generic_category().message(error_number);
}

bool is_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<std::string> random_temp_name() {
  std::string name(kTempPrefix);
  const std::size_t full_length = kTempPrefix.size() + kTempSuffixLength;
  // With 62 letters the limit is 256 - 256 % 62 = 248, so bytes 248 to 255 are dropped and each
  // letter covers exactly four byte values; rounds of 16 bytes repeat until ".tmp" plus six
  // letters, ten characters, is reached.
  while (name.size() < full_length) {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return fail(kNoRandomText);
    for (unsigned char byte : bytes) {
      // Once the name is full, the leftover bytes of the round are discarded.
      if (byte >= kUnbiasedByteLimit || name.size() == full_length) continue;
      name += kTempAlphabet[byte % kTempAlphabet.size()];
    }
  }
  return name;
}

// Refuses to replace an existing target, which a plain rename would do for
// an empty folder. File systems without that flag get a plain rename.
int rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS mean the flag is unsupported; any other error is returned with errno kept.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  std::error_code ignored;
  // symlink_status counts a dangling link at the target as existing.
  if (fs::exists(fs::symlink_status(to, ignored))) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// Best effort, so that the rename survives a power cut; some file systems
// cannot flush a folder.
void sync_folder(const fs::path& folder) {
  // O_DIRECTORY makes open fail unless the path is a folder, so fsync flushes that folder's
  // entries.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Walks the path from its first part, making each prefix in turn; a prefix that already exists as
// a folder, such as "/", is accepted.
Status create_folders(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    // errno is saved before is_folder, whose stat call may overwrite it.
    const int error = errno;
    if (is_folder(prefix)) continue;
    // A non-folder in the way is reported as ENOTDIR rather than EEXIST.
    return fail(system_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

Result<StagedFolder> StagedFolder::create(const fs::path& parent) {
  int error = EEXIST;
  // Any error other than EEXIST ends the loop; after 16 name collisions the EEXIST text is
  // returned.
  for (int attempt = 0; attempt < kTempNameAttempts && error == EEXIST; ++attempt) {
    Result<std::string> name = random_temp_name();
    if (!name) return fail(name.error());
    fs::path path = parent / *name;
    if (::mkdir(path.c_str(), 0700) == 0) return StagedFolder(std::move(path));
    error = errno;
  }
  return fail(system_text(error));
}

StagedFolder::StagedFolder(StagedFolder&& other) noexcept
    : path_(std::move(other.path_)), staged_(std::exchange(other.staged_, false)) {}

StagedFolder::~StagedFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  if (staged_) fs::remove_all(path_, ignored);
}

Status StagedFolder::move_to(const fs::path& target) {
  // On failure staged_ stays true, so the destructor still removes the temporary folder.
  if (rename_without_replacing(path_, target) != 0) return fail(system_text(errno));
  // Cleared before anything else so the destructor leaves the moved folder at its target alone.
  staged_ = false;
  // The rename changed the target's parent, so that folder is the one flushed.
  sync_folder(target.parent_path());
  return {};
}

}  // namespace orvane
