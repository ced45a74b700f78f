// Reading the browser's redirect back from Google: whether a request to the
// loopback listener is this sign-in's redirect, and what it carries.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace orvane {

inline constexpr std::string_view kCallbackPath = "/callback";

inline constexpr const char* kInvalidCallbackText = "Invalid callback";
inline constexpr const char* kSignInCancelledText =
    "Google sign-in was cancelled. Please try again.";
inline constexpr const char* kNoAuthorizationCodeText =
    "Google did not return an authorization code.";

// The redirect of this sign-in with its authorisation code (never empty).
struct CallbackCode {
  std::string code;
};
// Not this sign-in's redirect: answered, then ignored.
struct CallbackNotOurs {};
// This sign-in's redirect, but unusable: the sign-in ends with `text`.
struct CallbackError {
  std::string text;
};

using CallbackResult = std::variant<CallbackCode, CallbackNotOurs, CallbackError>;

// Judges the request target (path and query as sent), checks in this order:
// 1. "http://127.0.0.1" followed by the target must read as an address
//    (web_address.h), else kInvalidCallbackText;
// 2. its path must be exactly kCallbackPath, else not ours;
// 3. the query is form-decoded (absent counts as empty);
// 4. exactly one "state" whose value equals `expected_state` byte for byte,
//    else not ours;
// 5. any "error" key gives kSignInCancelledText;
// 6. exactly one non-empty "code" is the result, else
//    kNoAuthorizationCodeText.
// A decoded state or code that is not valid UTF-8 counts as absent.
CallbackResult parse_callback_query(std::string_view target, std::string_view expected_state);

}  // namespace orvane
