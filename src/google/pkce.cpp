/*
 * Makes the random verifier and state tokens and derives the S256 challenge from a verifier,
 * encoding the raw bytes of each as unpadded base64url.
 */
#include "google/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

#include "text/base64.h"

namespace orvane {

Result<std::string> random_url_token() {
  std::array<unsigned char, kUrlTokenBytes> bytes{};
  // RAND_bytes answers 1 only on success, so any other value makes the call fail rather than
  // return bytes of unknown quality.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return fail(kNoSecureRandomText);
  }
  return base64url_unpadded(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  // The hash covers the verifier's characters as given; its 32-byte digest encodes to 43
  // characters.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(),
         digest.data());
  return base64url_unpadded(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace orvane
