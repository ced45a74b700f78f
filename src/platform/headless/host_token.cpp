/*
 * Makes the run's host token as hex text of kTokenBytes random bytes, failing when none come, and
 * compares a presented token with the expected one.
 */
#include "platform/headless/host_token.h"

#include <cstddef>
#include <optional>
#include <utility>

#include <openssl/crypto.h>

#include "text/hex.h"

namespace orvane {
namespace {

constexpr std::size_t kTokenBytes = 32;

}  // namespace

Result<std::string> make_host_token() {
  std::optional<std::string> token = random_hex_text(kTokenBytes);
  if (!token) return fail("no random bytes for the host token");
  return std::move(*token);
}

bool host_token_matches(std::string_view expected, std::string_view presented) {
  // Sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both.
  return expected.size() == presented.size() &&
         CRYPTO_memcmp(expected.data(), presented.data(), expected.size()) == 0;
}

}  // namespace orvane
