/*
 * Checks parse_callback_query, which sorts a request target into a code, an error text, or not
 * ours, using one table. describe folds the three outcomes of the variant into one string, so each
 * row can write its expectation as text. The rows follow the order of judging: path, then exactly
 * one matching state, then error, then code.
 */
#include "google/callback_query.h"

#include <gtest/gtest.h>

#include <string>

#include "core/google/sign_in_state.h"

namespace orvane {
namespace {

using testing_support::kS;
using testing_support::kState;

// Any outcome that is neither CallbackCode nor CallbackError prints as not ours.
std::string describe(const CallbackResult& result) {
  if (const auto* code = std::get_if<CallbackCode>(&result)) return "code " + code->code;
  if (const auto* error = std::get_if<CallbackError>(&result)) return "error " + error->text;
  return "not ours";
}

struct QueryCase {
  std::string target;
  std::string expected;  // as describe() writes it
};

TEST(ParseCallbackQuery, JudgesTheTargetInTheDocumentedOrder) {
  // Same length as kS, with the last character replaced by 'F'.
  const std::string kWrongState = kS.substr(0, kS.size() - 1) + "F";
  // '/x/../callback' is accepted while '/Callback' and '/callback/' are not, so the path is
  // compared after dot segments are resolved, with exact case. A second state pair, even an empty
  // or undecodable one, makes the target not ours. A raw space in the code makes the whole target
  // unreadable rather than a bad code.
  const QueryCase cases[] = {
        // The redirect of this sign-in.
        QueryCase{"/callback?" + kS + "&code=4/0AbC", "code 4/0AbC"},
        QueryCase{"/callback?code=4%2F0Ab+C&" + kS + "&scope=email", "code 4/0Ab C"},
        QueryCase{"/callback?code=%20padded%20&" + kS, "code  padded "},
        QueryCase{"/x/../callback?" + kS + "&code=c", "code c"},
        // Not ours: another path, or not exactly one matching state.
        QueryCase{"/favicon.ico", "not ours"},
        QueryCase{"/", "not ours"},
        QueryCase{"?" + kS + "&code=c", "not ours"},
        QueryCase{"/Callback?" + kS + "&code=c", "not ours"},
        QueryCase{"/callback/?" + kS + "&code=c", "not ours"},
        QueryCase{"/callback", "not ours"},
        QueryCase{"/callback?code=c", "not ours"},
        QueryCase{"/callback?" + kWrongState + "&code=c", "not ours"},
        QueryCase{"/callback?" + kS + "&" + kS + "&code=c", "not ours"},
        QueryCase{"/callback?" + kS + "&state=&code=c", "not ours"},
        QueryCase{"/callback?STATE=" + std::string(kState) + "&code=c", "not ours"},
        QueryCase{"/callback?state=%FF&code=c", "not ours"},
        QueryCase{"/callback?" + kS + "&state=%FF&code=c", "not ours"},
        // A wrong state beats an error: a stale redirect never ends the wait.
        QueryCase{"/callback?" + kWrongState + "&error=access_denied", "not ours"},
        // This sign-in's redirect, unusable.
        QueryCase{"/callback?" + kS + "&error=access_denied&code=c",
                  std::string("error ") + kSignInCancelledText},
        QueryCase{"/callback?error=&" + kS, std::string("error ") + kSignInCancelledText},
        QueryCase{"/callback?" + kS + "&error", std::string("error ") + kSignInCancelledText},
        QueryCase{"/callback?" + kS, std::string("error ") + kNoAuthorizationCodeText},
        QueryCase{"/callback?" + kS + "&code=", std::string("error ") + kNoAuthorizationCodeText},
        QueryCase{"/callback?" + kS + "&code=a&code=b",
                  std::string("error ") + kNoAuthorizationCodeText},
        QueryCase{"/callback?" + kS + "&code=%C3%28",
                  std::string("error ") + kNoAuthorizationCodeText},
        QueryCase{"/callback?" + kS + "&code=c&code=%FF",
                  std::string("error ") + kNoAuthorizationCodeText},
        // Targets that do not read as an address on 127.0.0.1.
        QueryCase{":99999/callback?" + kS + "&code=c", std::string("error ") + kInvalidCallbackText},
        QueryCase{"/callback?" + kS + "&code=a b", std::string("error ") + kInvalidCallbackText},
  };
  // The target is streamed as the failure message, so a failing row names itself.
  for (const QueryCase& c : cases) {
    EXPECT_EQ(describe(parse_callback_query(c.target, kState)), c.expected) << c.target;
  }
}

}  // namespace
}  // namespace orvane
