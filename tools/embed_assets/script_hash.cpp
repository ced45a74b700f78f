/*
 * Produces a content-security-policy hash source for script text. CR LF pairs are first turned
 * into LF, then the text is digested with SHA-256 through OpenSSL's EVP_Digest. The digest is
 * base64 encoded with EVP_EncodeBlock and wrapped as 'sha256-…'. A failure of either OpenSSL step
 * is returned as an error.
 */
#include "script_hash.h"

#include <openssl/evp.h>

#include <array>
#include <cstddef>

namespace orvane {
namespace {

constexpr std::size_t kSha256Size = 32;
// The 32 digest bytes form 11 groups of three bytes, the last one partial, which gives 44
// characters, one of them an '=' pad.
constexpr std::size_t kBase64Size = 44;

std::string with_lf_line_ends(std::string_view text) {
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR that is directly followed by LF is dropped, while a lone CR is kept. For example,
    // "a\r\nb" becomes "a\nb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    normalized.push_back(text[i]);
  }
  return normalized;
}

}  // namespace

Result<std::string> script_hash_source(std::string_view script_text) {
  const std::string text = with_lf_line_ends(script_text);
  std::array<unsigned char, kSha256Size> digest{};
  unsigned int digest_size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &digest_size, EVP_sha256(), nullptr) !=
          1 ||
      digest_size != kSha256Size) {
    return fail("SHA-256 could not be computed");
  }
  // EVP_EncodeBlock writes the 44 characters and a terminating NUL.
  std::array<unsigned char, kBase64Size + 1> base64{};
  if (EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size())) !=
      static_cast<int>(kBase64Size)) {
    return fail("base64 encoding failed");
  }
  std::string source = "'sha256-";
  // The result is 8 prefix characters, plus 44 base64 characters, plus the closing quote, which
  // makes 53 and matches kHashSourceLength.
  source.append(reinterpret_cast<const char*>(base64.data()), kBase64Size);
  source.push_back('\'');
  return source;
}

}  // namespace orvane
