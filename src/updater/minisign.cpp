/*
 * Parses minisign public-key and signature files and checks a package with OpenSSL's Ed25519 and
 * BLAKE2b-512. Both parsers split text with lines_of, base64-decode the binary lines, and check
 * exact byte lengths and the two-byte algorithm id before copying out fixed-size fields.
 * verify_minisign compares key ids, verifies the signature over the package digest, then verifies
 * the global signature over the package signature followed by the trusted comment.
 */
#include "updater/minisign.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "text/base64.h"

namespace orvane {
namespace {

// The algorithm ids of the key line ("Ed") and of a prehashed signature ("ED").
constexpr std::string_view kKeyAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A binary line is the two-byte algorithm id, the 8-byte key id, then the key or signature: 2 + 8
// + 32 = 42 bytes for a key, 2 + 8 + 64 = 74 for a signature.
constexpr std::size_t kKeyLineBytes = 2 + kMinisignKeyIdBytes + kEd25519KeyBytes;
constexpr std::size_t kSignatureLineBytes = 2 + kMinisignKeyIdBytes + kEd25519SignatureBytes;
constexpr std::size_t kBlake2b512Bytes = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The file's lines without their line ends; a last line may lack its end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A CR before the LF is dropped, so CRLF files parse the same.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    // A text that ends with a line end gives no empty last line, since the loop stops once nothing
    // is left.
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
  // Copies exactly N bytes; each caller has checked the decoded line's length first, so the source
  // holds at least N.
  std::memcpy(to.data(), from.data(), N);
}

std::optional<std::array<std::uint8_t, kBlake2b512Bytes>> blake2b512(
    std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, kBlake2b512Bytes> digest{};
  unsigned int length = 0;
  // A reported length other than 64 bytes counts as failure.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

bool ed25519_holds(const MinisignPublicKey& key, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  // A key OpenSSL cannot build, or a context it cannot allocate, fails the check instead of
  // raising an error.
  if (!pkey || !context) return false;
  // Ed25519 takes no separate digest type, so it is null and the whole message goes to the
  // one-shot EVP_DigestVerify.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
  const std::optional<std::string> file = decode_base64(base64_file);
  if (!file) return fail(kBadPublicKeyText);
  const std::vector<std::string_view> lines = lines_of(*file);
  // Exactly two lines are allowed: a single trailing line end passes, but any extra line, even a
  // blank one, is refused.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return fail(kBadPublicKeyText);
  const std::optional<std::string> key_line = decode_base64(lines[1]);
  if (!key_line || key_line->size() != kKeyLineBytes || !key_line->starts_with(kKeyAlgorithm)) {
    return fail(kBadPublicKeyText);
  }
  MinisignPublicKey key;
  copy_bytes(std::string_view(*key_line).substr(2), key.key_id);
  copy_bytes(std::string_view(*key_line).substr(2 + kMinisignKeyIdBytes), key.key);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const std::vector<std::string_view> lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return fail(kBadSignatureFormText);
  }
  const std::optional<std::string> signature_line = decode_base64(lines[1]);
  const std::optional<std::string> global = decode_base64(lines[3]);
  if (!signature_line || signature_line->size() != kSignatureLineBytes ||
      !signature_line->starts_with(kPrehashedAlgorithm) || !global ||
      global->size() != kEd25519SignatureBytes) {
    return fail(kBadSignatureFormText);
  }
  MinisignSignature signature;
  copy_bytes(std::string_view(*signature_line).substr(2), signature.key_id);
  copy_bytes(std::string_view(*signature_line).substr(2 + kMinisignKeyIdBytes), signature.signature);
  // The comment keeps its bytes exactly as written after the prefix, which is the form the global
  // signature is checked over.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_bytes(*global, signature.global_signature);
  return signature;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> package) {
  if (signature.key_id != key.key_id) return fail(kUnknownSigningKeyText);
  const auto digest = blake2b512(package);
  // The signature is checked over the 64-byte digest, not over the package bytes, as the prehashed
  // form requires.
  if (!digest || !ed25519_holds(key, signature.signature, *digest)) return fail(kBadSignatureText);
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_holds(key, signature.global_signature, signed_comment)) {
    return fail(kBadTrustedCommentText);
  }
  return {};
}

}  // namespace orvane
