// Google sign-in for an installed program: the authorisation-code flow with
// PKCE (S256), from binding the loopback listener to a finished GoogleUser.
//
// The flow takes no lock, stores nothing and changes no shared state; it
// only reads its arguments. The verifier, state, code and listener live for
// one run and are never logged. The outside world comes in through
// GoogleSignInServices so that the browser, the blocking pool, the portal
// and the picture host can be plugged in (and faked in tests).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/app_config.h"
#include "google/authorization.h"
#include "google/callback_listener.h"
#include "google/profile_picture.h"

namespace orvane {

inline constexpr const char* kBrowserOpenFailedText =
    "Could not open your default browser for Google Sign-In.";
inline constexpr const char* kNoVerifiedEmailText =
    "Portal did not return a verified email address.";
// The name of a Google user the portal gave no name for.
inline constexpr const char* kDefaultGoogleUserName = "Owner";

// "Google sign-in needs local port <port>. Close any app using that port
// and retry."
std::string local_port_text(std::uint16_t port);

struct GoogleUser {
  std::string email;  // as the portal returned it, never empty
  std::string name;   // possibly empty
  // A data address, or the https address when only that passed the checks.
  std::optional<std::string> picture;

  friend bool operator==(const GoogleUser&, const GoogleUser&) = default;
};

// {email, name, picture} in this order; picture null when none.
nlohmann::ordered_json to_json(const GoogleUser& user);

// Runs `task` on a thread that may block (the runtime's blocking pool).
using BlockingSpawner = std::function<void(std::function<void()> task)>;

struct GoogleSignInServices {
  // Opens the address in the default browser; an error when it could not.
  std::function<Status(const std::string& address)> open_browser;
  BlockingSpawner spawn_blocking;
  // Sends the exchange body to the portal's code-exchange endpoint and
  // answers the reply it accepted, or the text of its failure (the portal
  // client's request rule: send_portal_request with kGoogleExchangeEndpoint).
  std::function<Result<nlohmann::json>(const nlohmann::json& body)> exchange;
  PictureFetcher fetch_picture;
};

struct GoogleSignInSettings {
  std::string client_id = std::string(kGoogleOAuthClientId);
  std::string redirect_uri = std::string(kGoogleRedirectUri);
  std::string picture_domain = std::string(kGoogleProfilePictureDomain);
  CallbackWaitLimits wait;
};

// Runs `wait` through `spawn` and blocks the calling thread until it has
// answered. kSignInInterruptedText when the task throws, when `spawn`
// throws, or when `spawn` drops the task without running it.
Result<std::string> wait_through(const BlockingSpawner& spawn,
                                 std::function<Result<std::string>()> wait);

// {clientId, code, codeVerifier, device, redirectUri}.
nlohmann::json exchange_body(const GoogleSignInSettings& settings, std::string_view code,
                             std::string_view verifier, const nlohmann::json& device);

// Reads user.email, user.name and user.picture from the portal's accepted
// reply: the e-mail must be a non-empty string (else kNoVerifiedEmailText),
// a name that is not a string becomes kDefaultGoogleUserName, and the
// picture follows resolve_profile_picture.
Result<GoogleUser> google_user_from_reply(const nlohmann::json& reply,
                                          const PictureFetcher& fetch_picture,
                                          std::string_view picture_domain);

// The whole flow, in this order; the first failure ends it with its text:
// 1. the port of settings.redirect_uri (redirect_port);
// 2. the listener bound on 127.0.0.1 and that port, else local_port_text;
// 3. verifier, then state (random_url_token); the challenge;
// 4. the browser opened on the authorisation address, else
//    kBrowserOpenFailedText;
// 5. the wait for the redirect (google_callback_listener) on the blocking
//    pool, its texts unchanged, kSignInInterruptedText if the task ends
//    abnormally;
// 6. the code exchanged through services.exchange, its texts unchanged;
// 7. the user read from the reply (google_user_from_reply).
// The listener is closed when the wait ends, or when the flow fails before
// it. Every service must be set. Blocks the calling thread for the wait.
Result<GoogleUser> run_google_sign_in(const nlohmann::json& device,
                                      const GoogleSignInServices& services,
                                      const GoogleSignInSettings& settings = {});

}  // namespace orvane
