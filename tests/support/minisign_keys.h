// Minisign key pairs made with the minisign command while the tests run, and
// signatures made with them, so that no key is ever kept in the repository.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "support/stand_in_texts.h"
#include "updater/package_processor.h"

namespace orvane::testing_support {

class MinisignKeys {
 public:
  // A new key pair (secret key without a password) in `folder`.
  static Result<MinisignKeys> create(const std::filesystem::path& folder, std::string_view name);

  // The public-key file in base64, as the program's configuration holds one.
  const std::string& public_key_base64() const { return public_key_base64_; }

  // The ".minisig" file text for `bytes`, with `trusted_comment`.
  Result<std::string> sign(std::span<const std::uint8_t> bytes, std::string_view trusted_comment) const;

  // The ".minisig" file text for `bytes` as a release of `version` for
  // `processor` is signed (docs/RELEASING.md): its trusted comment names both.
  Result<std::string> sign_release(std::span<const std::uint8_t> bytes, std::string_view version,
                                   std::string_view processor = kProcessorName) const;

 private:
  MinisignKeys(std::filesystem::path folder, std::filesystem::path secret, std::string public_key)
      : folder_(std::move(folder)), secret_(std::move(secret)), public_key_base64_(std::move(public_key)) {}

  std::filesystem::path folder_;
  std::filesystem::path secret_;
  std::string public_key_base64_;
};

// The small programs for this computer that stand in for update packages
// (release_stand_in.cpp), by how they answer the self-check.
enum class StandIn {
  answers,
  exits_1,
  hangs,
  another_name,
  complains,
  complains_in_escapes,
  answers_once_replaced,
};

// The bytes of the stand-in program `kind`.
std::vector<std::uint8_t> stand_in_program(StandIn kind);

// The bytes of a small program this computer runs that answers the
// self-check as the program does, to stand in for an update package.
std::vector<std::uint8_t> program_for_this_processor();

// A hand-made ELF header of `elf_class` (ELFCLASS64 ...), `byte_order`
// (ELFDATA2LSB ...), `type` (ET_EXEC ...) and `machine` (EM_AARCH64 ...),
// with a few bytes of program behind it: a package built for another
// processor, or no executable.
std::vector<std::uint8_t> elf_program(unsigned char elf_class, unsigned char byte_order,
                                      std::uint16_t type, std::uint16_t machine);

}  // namespace orvane::testing_support
