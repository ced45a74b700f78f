/*
 * Runs judge_portal_reply over a table of endpoint, HTTP status and body rows, each naming the
 * exact failure text expected or none for acceptance. Sign-in and sign-up rows judge by status
 * alone, registration rows add a success flag with one fixed refusal text, and Google exchange
 * rows refuse only on a literal JSON false. The last group sends bodies that are not acceptable
 * JSON, including the depth and size limits from kMaxStoredDepth and kMaxPortalReplyBytes. Each
 * accepted reply must equal the parsed body and must also pass to_stored_json.
 */
#include "portal/portal_reply.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;

// Builds depth opening brackets followed by as many closing ones, so depth 3 gives [[[]]], a valid
// array nested exactly depth levels deep.
std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// One table row; endpoint points at one of the shared endpoint constants and is not owned by the
// row.
struct ReplyCase {
  std::string name;
  const PortalEndpoint* endpoint;
  long status;
  std::string body;
  // The refusal or invalid-reply text; none when the reply is accepted.
  std::optional<std::string> error;
};

// Expected verbatim; a registration refusal carries kRegistrationRefused even when the body holds
// its own error or message, as RegistrationNeverReadsError shows.
constexpr const char* kRegistrationRefused = "Portal registration failed. Retry synchronization.";
constexpr const char* kGoogleRejected = "Google sign-in was rejected by the portal.";

// The size rows wrap a run of letters in two quotes, so kMaxPortalReplyBytes - 2 letters gives a
// body of exactly the limit, which is accepted, and one letter more is refused.
std::vector<ReplyCase> reply_cases() {
  // BracketsInsideTextDoNotCount hides a too-deep bracket run and an escaped quote inside one
  // string, so only the outer array adds depth and the row is accepted.
  const PortalEndpoint* sign_in = &kCloudSignInEndpoint;
  const PortalEndpoint* sign_up = &kCloudSignUpEndpoint;
  const PortalEndpoint* registration = &kRegistrationEndpoint;
  const PortalEndpoint* google = &kGoogleExchangeEndpoint;
  // LastSuccessStatus, StatusBelowSuccess and StatusAboveSuccess pin the accepted range to 200
  // through 299 inclusive; the 302 row shows a redirect is refused like any other status.
  return {
      // Sign-in and sign-up judge by status only.
      {"SignInIgnoresSuccessFalse", sign_in, 200, R"({"success":false,"user":{"name":"Ana"}})", {}},
      {"SignUpIgnoresSuccessFalse", sign_up, 201, R"({"success":false})", {}},
      {"LastSuccessStatus", sign_in, 299, "{}", {}},
      {"ErrorBeforeMessage", sign_in, 401, R"({"error":"E","message":"M"})", "E"},
      {"MessageWhenErrorIsNotText", sign_in, 401, R"({"error":5,"message":"M"})", "M"},
      {"EmptyErrorUsedAsReceived", sign_in, 401, R"({"error":"","message":"M"})", ""},
      {"SignInFallback", sign_in, 401, "{}", "Invalid email or password."},
      {"SignUpFallback", sign_up, 409, R"({"message":null})", "Failed to create account."},
      {"FallbackForArrayReply", sign_in, 400, R"(["error"])", "Invalid email or password."},
      {"FallbackForTextReply", sign_in, 400, R"("error")", "Invalid email or password."},
      {"RedirectIsRefusal", sign_in, 302, R"({"error":"Moved"})", "Moved"},
      {"StatusBelowSuccess", sign_up, 199, "{}", "Failed to create account."},
      {"StatusAboveSuccess", sign_up, 300, "{}", "Failed to create account."},
      // Registration adds the flag and always uses its own text.
      {"RegistrationSuccessTrue", registration, 200, R"({"success":true})", {}},
      {"RegistrationWithoutSuccess", registration, 200, R"({"id":4})", {}},
      {"RegistrationArrayReply", registration, 200, "[]", {}},
      {"RegistrationSuccessFalse", registration, 200, R"({"success":false,"error":"E"})",
       kRegistrationRefused},
      {"RegistrationBadStatusDespiteSuccess", registration, 503, R"({"success":true})",
       kRegistrationRefused},
      {"RegistrationNeverReadsError", registration, 400, R"({"error":"E","message":"M"})",
       kRegistrationRefused},
      // The Google exchange: only the JSON value false refuses.
      {"GoogleSuccessNull", google, 200, R"({"success":null})", {}},
      {"GoogleSuccessZero", google, 200, R"({"success":0})", {}},
      {"GoogleSuccessFalseText", google, 200, R"({"success":"false"})", {}},
      {"GoogleSuccessFalse", google, 200, R"({"success":false})", kGoogleRejected},
      {"GoogleSuccessFalseWithError", google, 200, R"({"success":false,"error":"Denied"})",
       "Denied"},
      // Invalid replies, whatever the status.
      {"EmptyBody", sign_in, 200, "", "Portal returned an invalid JSON response."},
      {"HtmlBody", sign_up, 200, "<html><body>Hi</body></html>",
       "Portal returned an invalid JSON response."},
      {"HtmlErrorPage", registration, 500, "<html>Server Error</html>",
       "Invalid registration response."},
      {"HtmlRefusal", google, 401, "<html>401</html>", "Portal returned an invalid response."},
      {"TwoValues", sign_in, 200, "{} {}", "Portal returned an invalid JSON response."},
      {"CutShort", registration, 200, R"({"success":tr)", "Invalid registration response."},
      {"TextNotUtf8", sign_in, 200, "{\"name\":\"\xC3\x28\"}",
       "Portal returned an invalid JSON response."},
      {"DeepestWritable", sign_in, 200, nested_arrays(kMaxStoredDepth), {}},
      {"TooDeep", sign_in, 200, nested_arrays(kMaxStoredDepth + 1),
       "Portal returned an invalid JSON response."},
      {"BracketsInsideTextDoNotCount", sign_in, 200,
       "[\"" + nested_arrays(kMaxStoredDepth + 1) + "\\\"[[\"]", {}},
      {"LargestReply", sign_in, 200, '"' + std::string(kMaxPortalReplyBytes - 2, 'a') + '"', {}},
      {"LargerThanLimit", sign_in, 200, '"' + std::string(kMaxPortalReplyBytes - 1, 'a') + '"',
       "Portal returned an invalid JSON response."},
  };
}

// Names each instantiated test after its row, so row names must be unique valid test identifiers.
std::string reply_case_name(const ::testing::TestParamInfo<ReplyCase>& info) {
  return info.param.name;
}

// Prints only the name in failure output, keeping bodies as long as the LargestReply one out of
// the log.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class JudgePortalReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(JudgePortalReply, AcceptsOrNamesTheFailure) {
  const ReplyCase& c = GetParam();
  Result<json> reply = judge_portal_reply(*c.endpoint, c.status, c.body);
  if (c.error) {
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().text(), *c.error);
  } else {
    // On an unexpected refusal the streamed text shows which failure the judge produced.
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
    // The whole reply comes back, extra members included, and can be stored.
    EXPECT_EQ(*reply, json::parse(c.body));
    // DeepestWritable reaches this line, so a reply nested exactly kMaxStoredDepth levels must
    // still be storable.
    EXPECT_TRUE(to_stored_json(*reply).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgePortalReply, ::testing::ValuesIn(reply_cases()),
                         reply_case_name);

}  // namespace
}  // namespace orvane
