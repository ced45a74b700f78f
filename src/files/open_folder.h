// A folder opened once and then used only through its handle, and a file
// written into it under a temporary name and moved into place.
//
// Checking a folder by its path and then writing by the same path leaves a
// gap in which the path can be pointed elsewhere (a link swapped in). Here the
// folder is resolved, checked and written through one open handle, so what
// was checked is what is written.
//
// A StagedFile is complete or absent: until persist_as() has moved it into
// place it is removed when it goes, and a failed move leaves the file already
// at the target name as it was. It stays open from its creation to the move,
// and the move goes ahead only when, just before it, its name still names the
// file written. A process of the same user can still change the file or its
// name between that look and the move: nothing here guards against that.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"

namespace orvane {

class OpenFolder {
 public:
  // Opens the folder at `path` (links followed); the system's text when it
  // cannot, e.g. "No such file or directory" or "Not a directory".
  static Result<OpenFolder> open(const std::filesystem::path& path);

  OpenFolder(OpenFolder&&) = default;
  OpenFolder& operator=(OpenFolder&&) = default;

  // The folder's absolute path with every link and relative part resolved,
  // as the system reports it for the open handle.
  Result<std::filesystem::path> resolved_path() const;

  // The permission bits of the regular file `name` in this folder, a link not
  // followed; none when no regular file of that name can be looked at.
  std::optional<unsigned int> file_mode(std::string_view name) const;

  // The path it was opened by, for messages.
  const std::filesystem::path& given_path() const { return path_; }
  int fd() const { return fd_.get(); }

 private:
  OpenFolder(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

  UniqueFd fd_;
  std::filesystem::path path_;
};

// Whether a staged file is held under an exclusive lock (flock) from its
// creation until it is moved into place or removed, so that a sweep of
// leftovers that removes only files it can lock never takes one whose writer
// is still at work.
enum class StagedLock { none, exclusive };

// A new file in an open folder, named in its writer's temporary name form
// (by default ".tmp" and six random letters or digits), never replacing
// anything. It is created with the permission bits its writer asks for, less
// the umask; by default the owner's alone.
class StagedFile {
 public:
  // The folder must outlive the staged file. The system's text on failure.
  // With StagedLock::exclusive the file is locked before it is handed back,
  // on a descriptor of its own that no other call here closes early.
  static Result<StagedFile> create(const OpenFolder& folder, unsigned int mode = 0600,
                                   const TempNameForm& form = kTempNameForm,
                                   StagedLock lock = StagedLock::none);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the temporary file unless it was moved into place.
  ~StagedFile();

  // Writes all of `bytes`; on failure the system's text, " at path " and
  // the temporary file's path in quotes.
  Status write_all(std::span<const std::uint8_t> bytes);
  // Forces the written data to the storage device; the system's text.
  Status flush();
  // Flushes the written data and keeps the file open for reading only, so
  // that it can be started as a program (a file open for writing cannot be).
  // Only fd(), set_mode() and persist_as() may follow; the system's text.
  Status finish_writing();
  // Gives the file the permission bits `mode` (e.g. those of the file it
  // will replace) through its descriptor, never through its name; the
  // system's text.
  Status set_mode(unsigned int mode);
  // Moves the file onto `name` in its folder, replacing a file of that name,
  // and flushes the folder. Refused when the staged name no longer names the
  // file written (another file was moved onto it). On failure "failed to
  // persist temporary file: " and the reason; the temporary name is removed.
  Status persist_as(std::string_view name);

  // The open file itself, whatever its name names meanwhile: open for
  // writing, or for reading once finish_writing() ran.
  int fd() const { return fd_.get(); }

  // The temporary file's path, through the folder's given path.
  std::filesystem::path path() const;

 private:
  StagedFile(const OpenFolder& folder, UniqueFd fd, UniqueFd held, std::string name)
      : folder_(&folder), fd_(std::move(fd)), held_(std::move(held)), name_(std::move(name)) {}

  void remove();

  const OpenFolder* folder_;
  UniqueFd fd_;
  UniqueFd held_;     // holds the lock, when one was asked for
  std::string name_;  // empty once moved into place or removed
};

}  // namespace orvane
