/*
 * Checks how the sign-in code reads the port of the loopback redirect address and how it builds
 * the Google authorization address. redirect_port either returns a port or fails with one of two
 * texts, which the tests tell apart through error_text. google_authorization_address is compared
 * against the whole expected string, so both the order of the pairs and their form encoding count.
 */
#include "google/authorization.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "core/error_text.h"
#include "google/form_encoding.h"

namespace orvane {
namespace {

using testing_support::error_text;

// Only an explicit port is taken. Port 80 is accepted over https, while the refusal cases below
// reject 80 over http and 443 over https.
TEST(RedirectPort, TakesTheExplicitPortOfTheRedirectAddress) {
  EXPECT_EQ(redirect_port(kGoogleRedirectUri), 45455);
  EXPECT_EQ(redirect_port("http://127.0.0.1:8080/callback"), 8080);
  EXPECT_EQ(redirect_port("https://127.0.0.1:80/callback"), 80);
}

// Text that is not an address, a missing scheme or a port above 65535 gives the config text. An
// address that parses but has no port, an empty or zero port, or its scheme's own default port
// written out gives the needs-port text.
TEST(RedirectPort, RefusesAddressesWithoutAUsablePort) {
  const std::pair<std::string, std::string> cases[] = {
      {"not an address", kInvalidLoopbackConfigText},
      {"127.0.0.1:45455/callback", kInvalidLoopbackConfigText},
      {"http://127.0.0.1:99999/callback", kInvalidLoopbackConfigText},
      {"http://127.0.0.1/callback", kCallbackNeedsPortText},
      {"http://127.0.0.1:80/callback", kCallbackNeedsPortText},
      {"https://127.0.0.1:443/callback", kCallbackNeedsPortText},
      {"http://127.0.0.1:/callback", kCallbackNeedsPortText},
      {"http://127.0.0.1:0/callback", kCallbackNeedsPortText},
  };
  for (const auto& [address, text] : cases) {
    EXPECT_EQ(error_text(redirect_port(address)), text) << address;
  }
}

// The space in the client id becomes '+', and the ':' and '/' of the redirect address are escaped.
// The one expected string therefore checks the encoding as well as the pair order.
TEST(GoogleAuthorizationAddress, WritesTheNinePairsInOrderAndFormEncoded) {
  const std::string address = google_authorization_address({
      .client_id = "client 1.apps",
      .redirect_uri = kGoogleRedirectUri,
      .challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
      .state = "abc_DEF-123",
  });
  EXPECT_EQ(address,
            std::string(kGoogleAuthorizationEndpoint) +
                "?client_id=client+1.apps"
                "&redirect_uri=http%3A%2F%2F127.0.0.1%3A45455%2Fcallback"
                "&response_type=code"
                "&scope=openid+email+profile"
                "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                "&code_challenge_method=S256"
                "&state=abc_DEF-123"
                "&prompt=select_account"
                "&access_type=offline");
}

}  // namespace
}  // namespace orvane
