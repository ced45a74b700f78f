#include "files/open_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/system_text.h"
#include "files/path_text.h"
#include "files/private_folders.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Names tried before giving up on finding a free temporary name.
constexpr int kTempFileNameAttempts = 16;
constexpr const char* kNoRandomFileNameText = "No random source for a temporary file name.";
constexpr const char* kPersistFailedText = "failed to persist temporary file: ";
constexpr const char* kNameTakenText = "its name no longer holds the file written.";

// The file open as `fd`, opened again for reading through the descriptor
// (never by a name that may since name another file); errno set on failure.
UniqueFd reopen_for_reading(int fd) {
  const std::string itself = "/proc/self/fd/" + std::to_string(fd);
  return UniqueFd(::open(itself.c_str(), O_RDONLY | O_CLOEXEC));
}

// Whether `name` in the folder `folder_fd` is, without following a link, the
// file open as `fd`.
bool names_open_file(int folder_fd, const std::string& name, int fd) {
  struct stat named {};
  struct stat open_file {};
  return ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open_file) == 0 && S_ISREG(named.st_mode) && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

// A descriptor of its own for the file open as `fd`, holding an exclusive
// lock on it; not valid, with errno set, when it cannot be had.
UniqueFd lock_of(int fd) {
  UniqueFd held = reopen_for_reading(fd);
  if (!held.valid()) return held;
  while (::flock(held.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return UniqueFd();
  }
  return held;
}

}  // namespace

Result<OpenFolder> OpenFolder::open(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(system_text(errno));
  return OpenFolder(std::move(fd), path);
}

std::optional<unsigned int> OpenFolder::file_mode(std::string_view name) const {
  const std::string name_text(name);
  struct stat info {};
  if (::fstatat(fd_.get(), name_text.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<unsigned int>(info.st_mode & 0777);
}

Result<fs::path> OpenFolder::resolved_path() const {
  // The kernel's own record of where the handle points.
  const std::string link = "/proc/self/fd/" + std::to_string(fd_.get());
  std::error_code error;
  fs::path resolved = fs::read_symlink(link, error);
  if (error) return fail(error.message());
  if (!resolved.is_absolute()) return fail(system_text(ENOENT));  // e.g. "(deleted)" forms
  return resolved;
}

Result<StagedFile> StagedFile::create(const OpenFolder& folder, unsigned int mode,
                                      const TempNameForm& form, StagedLock lock) {
  for (int attempt = 0; attempt < kTempFileNameAttempts; ++attempt) {
    std::optional<std::string> name = random_temp_name(form);
    if (!name) return fail(kNoRandomFileNameText);
    UniqueFd fd(::openat(folder.fd(), name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         static_cast<mode_t>(mode)));
    if (!fd.valid()) {
      if (errno != EEXIST) return fail(system_text(errno));
      continue;
    }
    if (lock == StagedLock::none) return StagedFile(folder, std::move(fd), UniqueFd(), std::move(*name));
    UniqueFd held = lock_of(fd.get());
    if (!held.valid()) {
      const int error = errno;
      ::unlinkat(folder.fd(), name->c_str(), 0);
      return fail(system_text(error));
    }
    // A sweep that locked the file between its creation and this lock has
    // removed it: another name is tried.
    if (names_open_file(folder.fd(), *name, held.get())) {
      return StagedFile(folder, std::move(fd), std::move(held), std::move(*name));
    }
  }
  return fail(system_text(EEXIST));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(other.folder_),
      fd_(std::move(other.fd_)),
      held_(std::move(other.held_)),
      name_(std::exchange(other.name_, {})) {}

StagedFile::~StagedFile() { remove(); }

Status StagedFile::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      const std::string text = at_path(system_text(error), path());
      remove();
      return fail(text);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Status StagedFile::flush() {
  if (::fsync(fd_.get()) == 0) return {};
  const int error = errno;
  remove();
  return fail(system_text(error));
}

Status StagedFile::finish_writing() {
  if (Status flushed = flush(); !flushed) return flushed;
  UniqueFd reading = reopen_for_reading(fd_.get());
  if (!reading.valid()) {
    const int error = errno;
    remove();
    return fail(system_text(error));
  }
  fd_ = std::move(reading);
  return {};
}

Status StagedFile::set_mode(unsigned int mode) {
  if (::fchmod(fd_.get(), static_cast<mode_t>(mode)) == 0) return {};
  const int error = errno;
  remove();
  return fail(system_text(error));
}

Status StagedFile::persist_as(std::string_view name) {
  if (!names_open_file(folder_->fd(), name_, fd_.get())) {
    remove();
    return fail(std::string(kPersistFailedText) + kNameTakenText);
  }
  const std::string target(name);
  if (::renameat(folder_->fd(), name_.c_str(), folder_->fd(), target.c_str()) != 0) {
    const int error = errno;
    remove();
    return fail(kPersistFailedText + system_text(error));
  }
  name_.clear();
  fd_.reset();
  held_.reset();
  ::fsync(folder_->fd());  // best effort: some file systems cannot flush a folder
  return {};
}

fs::path StagedFile::path() const { return folder_->given_path() / name_; }

void StagedFile::remove() {
  fd_.reset();
  if (!name_.empty()) ::unlinkat(folder_->fd(), name_.c_str(), 0);
  name_.clear();
  // Let go only once the name is gone, so that no sweep meets it unheld.
  held_.reset();
}

}  // namespace orvane
