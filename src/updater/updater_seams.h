// What tests change about the updater, handed over in-process (the headless
// test host takes them as start options). The shipped program passes none:
// it trusts only the key it is built with and replaces its own executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

struct UpdaterSeams {
  // Base64 of a minisign public-key file trusted instead of the built-in key.
  std::optional<std::string> public_key;
  // An install writes the package here instead of over the running
  // executable, and the program keeps running instead of starting again.
  std::optional<std::filesystem::path> install_to;

  friend bool operator==(const UpdaterSeams&, const UpdaterSeams&) = default;
};

}  // namespace orvane
