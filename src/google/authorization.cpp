/*
 * Reads the callback port from the redirect address, and builds the address the browser opens to
 * start Google sign-in with this sign-in's PKCE challenge and state.
 */
#include "google/authorization.h"

#include "config/app_config.h"
#include "google/form_encoding.h"
#include "google/web_address.h"

namespace orvane {

Result<std::uint16_t> redirect_port(std::string_view redirect_uri) {
  const std::optional<WebAddress> address = parse_web_address(redirect_uri);
  if (!address) return fail(kInvalidLoopbackConfigText);
  if (!address->port || *address->port == 0) return fail(kCallbackNeedsPortText);
  return *address->port;
}

std::string google_authorization_address(const AuthorizationRequest& request) {
  // The order of this vector is the order of the query; each view is copied into an owned string
  // before encoding.
  const std::vector<FormPair> query = {
      {"client_id", std::string(request.client_id)},
      {"redirect_uri", std::string(request.redirect_uri)},
      {"response_type", "code"},
      {"scope", "openid email profile"},
      {"code_challenge", std::string(request.challenge)},
      {"code_challenge_method", "S256"},
      {"state", std::string(request.state)},
      {"prompt", "select_account"},
      {"access_type", "offline"},
  };
  return std::string(kGoogleAuthorizationEndpoint) + "?" + form_encode_pairs(query);
}

}  // namespace orvane
