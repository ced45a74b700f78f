// Minisign signatures of update packages: the public key the program is built
// with, the signature file published beside a package, and the check of one
// against the other.
//
// Only the prehashed form is accepted: Ed25519 over the BLAKE2b-512 digest of
// the package ("ED"). The signature's key id must be the key's, and the
// global signature (over the package signature and the trusted comment) must
// hold too, so a trusted comment cannot be changed or moved to another
// package. Nothing here throws, short of running out of memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

inline constexpr std::size_t kMinisignKeyIdBytes = 8;
inline constexpr std::size_t kEd25519KeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

using MinisignKeyId = std::array<std::uint8_t, kMinisignKeyIdBytes>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, kEd25519KeyBytes> key{};
};

// A parsed signature file: its package signature, trusted comment and the
// global signature over both.
struct MinisignSignature {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, kEd25519SignatureBytes> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, kEd25519SignatureBytes> global_signature{};
};

inline constexpr const char* kBadPublicKeyText = "The update public key is not a valid minisign key.";
inline constexpr const char* kBadSignatureFormText =
    "The update signature is not a minisign signature in the expected form.";
inline constexpr const char* kUnknownSigningKeyText =
    "The update package is signed with a key that is not trusted.";
inline constexpr const char* kBadSignatureText =
    "The update package does not match its signature.";
inline constexpr const char* kBadTrustedCommentText =
    "The update signature's trusted comment does not match its signature.";

// `base64_file`: base64 of the two-line public-key file (an untrusted
// comment, then the key line), as the program's configuration holds it.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);

// `file_text`: the four lines of a ".minisig" file, as minisign writes it.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// The package signature and the global signature both checked with `key`.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> package);

}  // namespace orvane
