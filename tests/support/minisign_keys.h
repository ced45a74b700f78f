// Minisign key pairs made with the minisign command while the tests run, and
// signatures made with them, so that no key is ever kept in the repository.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane::testing_support {

class MinisignKeys {
 public:
  // A new key pair (secret key without a password) in `folder`.
  static Result<MinisignKeys> create(const std::filesystem::path& folder, std::string_view name);

  // The public-key file in base64, as the program's configuration holds one.
  const std::string& public_key_base64() const { return public_key_base64_; }

  // The ".minisig" file text for `bytes`, with `trusted_comment`.
  Result<std::string> sign(std::span<const std::uint8_t> bytes, std::string_view trusted_comment) const;

  // The ".minisig" file text for `bytes` as a release of `version` is signed
  // (docs/RELEASING.md): its trusted comment names the version.
  Result<std::string> sign_release(std::span<const std::uint8_t> bytes, std::string_view version) const;

 private:
  MinisignKeys(std::filesystem::path folder, std::filesystem::path secret, std::string public_key)
      : folder_(std::move(folder)), secret_(std::move(secret)), public_key_base64_(std::move(public_key)) {}

  std::filesystem::path folder_;
  std::filesystem::path secret_;
  std::string public_key_base64_;
};

}  // namespace orvane::testing_support
