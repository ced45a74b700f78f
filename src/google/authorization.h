// Where Google sends the browser back to, and the authorisation address the
// browser is sent to first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

// The loopback address registered for this program with Google.
inline constexpr std::string_view kGoogleRedirectUri = "http://127.0.0.1:45455/callback";

inline constexpr const char* kInvalidLoopbackConfigText = "Invalid Google loopback configuration.";
inline constexpr const char* kCallbackNeedsPortText = "Google callback needs an explicit port.";

// The port the redirect address names. Fails with kInvalidLoopbackConfigText
// when it is not an absolute address (web_address.h), and with
// kCallbackNeedsPortText when it names no port, the scheme's default port or
// port 0 (which no browser can be sent back to).
Result<std::uint16_t> redirect_port(std::string_view redirect_uri);

struct AuthorizationRequest {
  std::string_view client_id;
  std::string_view redirect_uri;
  std::string_view challenge;  // pkce_challenge of this sign-in's verifier
  std::string_view state;
};

// kGoogleAuthorizationEndpoint "?" and the nine pairs client_id,
// redirect_uri, response_type=code, scope="openid email profile",
// code_challenge, code_challenge_method=S256, state, prompt=select_account,
// access_type=offline, in this order and form-encoded.
std::string google_authorization_address(const AuthorizationRequest& request);

}  // namespace orvane
