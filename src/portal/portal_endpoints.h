// The four operations the program sends to the account portal, and for each
// how its reply is judged and which texts its failures carry.
//
// Every endpoint is one POST of a JSON object to a fixed path under
// kPortalBaseUrl, answered by one JSON reply. Texts that end in ": " are
// followed by the HTTP library's own description of what went wrong.
#pragma once

#include <string>
#include <string_view>

#include "config/app_config.h"

namespace orvane {

static_assert(kPortalBaseUrl.starts_with("https://"), "the portal is reached over TLS only");
static_assert(!kPortalBaseUrl.ends_with("/"), "endpoint paths bring their own slash");

// How a refused request is put into words.
enum class RefusalForm {
  // The reply's "error" when it is a string, else its "message" when it is a
  // string, else the endpoint's fallback text.
  kErrorFirst,
  // Always the endpoint's own text; the reply is not read.
  kFixed,
};

struct PortalEndpoint {
  std::string_view path;  // begins with "/"
  // Besides a status outside 200..299, a reply whose "success" is the JSON
  // value false is a refusal.
  bool refuses_success_false = false;
  RefusalForm refusal_form = RefusalForm::kErrorFirst;
  std::string_view refusal_text;         // the fallback, or the fixed text
  std::string_view send_failure_prefix;  // request not sent or no reply head
  std::string_view invalid_reply_text;   // body unreadable or not one JSON value
  // When set, replaces the client-construction text (and its cause) whole.
  std::string_view client_failure_text;
};

inline constexpr std::string_view kClientFailurePrefix = "Cannot initialize HTTP client: ";
// The sign-up screen falls back to a local account when a cloud sign-up fails
// with a text that contains "unable to reach".
inline constexpr std::string_view kUnableToReachPortalPrefix =
    "Unable to reach the Orvane Portal: ";
inline constexpr std::string_view kInvalidPortalJsonText =
    "Portal returned an invalid JSON response.";

inline constexpr PortalEndpoint kCloudSignInEndpoint{
    .path = "/api/booking/auth/login",
    .refuses_success_false = false,
    .refusal_form = RefusalForm::kErrorFirst,
    .refusal_text = "Invalid email or password.",
    .send_failure_prefix = kUnableToReachPortalPrefix,
    .invalid_reply_text = kInvalidPortalJsonText,
    .client_failure_text = {},
};

inline constexpr PortalEndpoint kCloudSignUpEndpoint{
    .path = "/api/booking/auth/signup",
    .refuses_success_false = false,
    .refusal_form = RefusalForm::kErrorFirst,
    .refusal_text = "Failed to create account.",
    .send_failure_prefix = kUnableToReachPortalPrefix,
    .invalid_reply_text = kInvalidPortalJsonText,
    .client_failure_text = {},
};

inline constexpr PortalEndpoint kRegistrationEndpoint{
    .path = "/api/booking/register",
    .refuses_success_false = true,
    .refusal_form = RefusalForm::kFixed,
    .refusal_text = "Portal registration failed. Retry synchronization.",
    .send_failure_prefix = "Unable to register with Orvane Portal: ",
    .invalid_reply_text = "Invalid registration response.",
    .client_failure_text = {},
};

inline constexpr PortalEndpoint kGoogleExchangeEndpoint{
    .path = "/api/booking/auth/google/exchange",
    .refuses_success_false = true,
    .refusal_form = RefusalForm::kErrorFirst,
    .refusal_text = "Google sign-in was rejected by the portal.",
    .send_failure_prefix = "Cannot reach the Orvane portal: ",
    .invalid_reply_text = "Portal returned an invalid response.",
    .client_failure_text = "Could not initialize network client.",
};

// kPortalBaseUrl followed by the path; never a query string.
inline std::string endpoint_address(const PortalEndpoint& endpoint) {
  std::string address{kPortalBaseUrl};
  address += endpoint.path;
  return address;
}

}  // namespace orvane
