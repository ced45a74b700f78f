// A throw-away folder with minisign key pairs made by the minisign command,
// shared by the updater suites: the trusted key and a stranger's key.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/minisign_keys.h"

namespace orvane::testing_support {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

class SigningFolder {
 public:
  SigningFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-updater-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    auto made_trusted = MinisignKeys::create(path_, "trusted");
    auto made_stranger = MinisignKeys::create(path_, "stranger");
    EXPECT_TRUE(made_trusted.has_value()) << made_trusted.error().text();
    EXPECT_TRUE(made_stranger.has_value()) << made_stranger.error().text();
    if (made_trusted) trusted.emplace(std::move(*made_trusted));
    if (made_stranger) stranger.emplace(std::move(*made_stranger));
  }
  SigningFolder(const SigningFolder&) = delete;
  SigningFolder& operator=(const SigningFolder&) = delete;
  ~SigningFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // The .minisig text `keys` make for `bytes`.
  static std::string signed_by(const MinisignKeys& keys, std::span<const std::uint8_t> bytes,
                               std::string_view comment = "orvane test package") {
    auto signature = keys.sign(bytes, comment);
    EXPECT_TRUE(signature.has_value()) << signature.error().text();
    return signature.value_or("");
  }

  // The .minisig text `keys` make for `bytes` as the release of `version`
  // for `processor`.
  static std::string released_by(const MinisignKeys& keys, std::span<const std::uint8_t> bytes,
                                 std::string_view version,
                                 std::string_view processor = kProcessorName) {
    auto signature = keys.sign_release(bytes, version, processor);
    EXPECT_TRUE(signature.has_value()) << signature.error().text();
    return signature.value_or("");
  }

  std::optional<MinisignKeys> trusted;
  std::optional<MinisignKeys> stranger;

 private:
  std::filesystem::path path_;
};

}  // namespace orvane::testing_support
