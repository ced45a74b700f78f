// A folder that is filled under a temporary name and then renamed into place,
// so that it appears complete or not at all.
//
// Invariant: until move_to succeeds the folder exists only under its
// temporary name (".tmp" and 6 random letters or digits, mode 0700) in the
// parent it was created in; the destructor removes it and everything in it.
// A process killed in between leaves a stray temporary folder that nothing
// reads.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace orvane {

class StagedFolder {
 public:
  // A new, empty temporary folder directly in `parent`; the system's text on
  // failure.
  static Result<StagedFolder> create(const std::filesystem::path& parent);

  StagedFolder(StagedFolder&& other) noexcept;
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;
  StagedFolder& operator=(StagedFolder&&) = delete;
  ~StagedFolder();

  const std::filesystem::path& path() const { return path_; }

  // Renames the folder to `target`, which must not exist (an empty folder
  // there is not replaced), and flushes the target's parent folder. The
  // system's text on failure; the folder then stays staged.
  Status move_to(const std::filesystem::path& target);

 private:
  explicit StagedFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  bool staged_ = true;
};

}  // namespace orvane
