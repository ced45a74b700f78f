// The per-sign-in secrets of the authorisation-code flow with PKCE
// (RFC 7636, method S256): the code verifier, the anti-forgery state and the
// challenge derived from the verifier. Nothing here is stored or logged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

// Random bytes behind one verifier or state.
inline constexpr std::size_t kUrlTokenBytes = 32;
// base64url of kUrlTokenBytes without padding.
inline constexpr std::size_t kUrlTokenLength = 43;

inline constexpr const char* kNoSecureRandomText =
    "Could not create a secure random value. Please try again.";

// kUrlTokenBytes from the operating system's random source as base64url
// without padding: always kUrlTokenLength characters of A-Z a-z 0-9 - _.
// Fails with kNoSecureRandomText when the random source fails.
Result<std::string> random_url_token();

// base64url without padding of SHA-256 over the verifier's bytes.
std::string pkce_challenge(std::string_view verifier);

}  // namespace orvane
