// What a piece of code answers when an ordinary user runs it: a folder mode
// stops an ordinary user's read, never root's, and CI runs as root.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/other_user.h"

namespace orvane::testing_support {

// The text `run` answers as an ordinary user: in this process when it is
// one; as root, in a child that becomes one, with `tree` and everything in
// it handed to that user first. `run` must start no thread.
inline std::string text_as_ordinary_user(const std::filesystem::path& tree,
                                         const std::function<std::string()>& run) {
  if (!running_as_root()) return run();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
    if (::lchown(entry.path().c_str(), kOtherUserId, kOtherGroupId) != 0) {
      return "could not hand " + entry.path().string() + " to another user";
    }
  }
  if (::chown(tree.c_str(), kOtherUserId, kOtherGroupId) != 0) {
    return "could not hand " + tree.string() + " to another user";
  }
  return answer_as_other_user(run);
}

}  // namespace orvane::testing_support
