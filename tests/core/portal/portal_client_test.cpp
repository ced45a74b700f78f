/*
 * Tests send_portal_request against a local TLS fake portal that records each request it receives
 * and answers each path with whatever reply was scripted for it. The fixture starts one fake per
 * test and reaches it through the NetworkSeams the fake hands out. Tests that need a shorter time
 * limit, a different port or another CA file copy those seams, change one member and call
 * send_portal_request directly. The cases cover the exact bytes sent, how replies and refusals
 * become values or error texts, the reply size and depth limits, the time limit, and connections
 * that fail or are refused for their certificate.
 */
#include "portal/portal_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/json_file.h"
#include "portal/device_description.h"
#include "portal/portal_http_client.h"
#include "portal/portal_reply.h"
#include "support/fake_portal.h"
#include "support/test_certificates.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::FakePortal;
using testing_support::FakePortalOptions;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
using testing_support::TestCertificateAuthority;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Shared by timeouts and certificate refusals, which both fail while reaching the portal.
constexpr const char* kUnableToReach = "Unable to reach the Orvane Portal: ";
// Long enough for a loopback TLS handshake under sanitizers; far shorter
// than the stalls, which stop() cuts short.
constexpr std::chrono::milliseconds kShortLimit{1500};
constexpr std::chrono::milliseconds kLongStall{60'000};

// A failed start records a non-fatal failure with the error text and returns nullptr, so each
// caller asserts non-null before use.
std::unique_ptr<FakePortal> start_fake(FakePortalOptions options = {}) {
  Result<std::unique_ptr<FakePortal>> fake = FakePortal::start(std::move(options));
  EXPECT_TRUE(fake.has_value()) << fake.error().text();
  return fake ? std::move(*fake) : nullptr;
}

// Only status and body are set; content type, headers and stalls keep their defaults until a test
// sets them on the returned value.
ScriptedReply reply_of(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// Used as the name generator of the parameterised suites, so each case's name becomes its test
// name and must be unique and made of letters, digits or underscores.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Cases print as their names in test output.
template <class Case>
  requires requires(const Case& c) { c.name; }
// Found by argument-dependent lookup from this namespace, so gtest shows a failing case by its
// name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Each char goes through unsigned char because std::tolower on a negative char is undefined; used
// to compare header names without regard to case.
std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class PortalClientTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp ends the test, so test bodies can use fake_ without checking it.
  void SetUp() override {
    fake_ = start_fake();
    ASSERT_NE(fake_, nullptr);
  }

  // The fake's seams route the request to this test's fake; the default body is an empty object.
  Result<json> send(const PortalEndpoint& endpoint, const json& body = json::object()) {
    return send_portal_request(endpoint, body, fake_->seams());
  }

  // Replies are scripted by path, so a reply is served only to requests for that endpoint's path.
  void reply_with(const PortalEndpoint& endpoint, ScriptedReply reply) {
    fake_->script(std::string(endpoint.path), std::move(reply));
  }

  std::unique_ptr<FakePortal> fake_;
};

// ---------------------------------------------------------------------------
// What goes out

TEST_F(PortalClientTest, SendsCompactSortedBodyWithOnlyTheAgreedHeaders) {
  reply_with(kCloudSignInEndpoint, reply_of(200, R"({"user":{"name":"Ana"},"x":[1]})"));
  json body = json::object();
  body["password"] = "  pass word ";  // inserted out of order on purpose
  body["email"] = "zoë@example.com";
  body["device"] = portal_client_info("inst-1", "1.0.0");

  // Keys were inserted as password, email, device, but the expected body lists device, email,
  // password with no spaces: the client writes sorted, compact JSON and keeps texts such as "
  // pass word " unchanged.
  Result<json> reply = send(kCloudSignInEndpoint, body);

  ASSERT_TRUE(reply.has_value()) << reply.error().text();
  EXPECT_EQ(*reply, json::parse(R"({"user":{"name":"Ana"},"x":[1]})"));
  const std::vector<RecordedRequest> requests = fake_->requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/booking/auth/login");
  EXPECT_EQ(request.body,
            R"({"device":{"appVersion":"1.0.0","installationId":"inst-1","mode":"desktop",)"
            R"("platform":"windows"},"email":"zoë@example.com","password":"  pass word "})");
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Host"), "portal.orvane.example");
  // Length is in bytes: the ë in the email takes two bytes in UTF-8.
  EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
  std::set<std::string> names;
  for (const auto& [name, value] : request.headers) names.insert(lower(name));
  // No user agent, cookie, authorisation or expectation of our own.
  EXPECT_EQ(names, (std::set<std::string>{"accept", "content-length", "content-type", "host"}));
}

// Requests are compared in send order, so the i-th recorded path must match the i-th endpoint.
TEST_F(PortalClientTest, EachEndpointPostsToItsOwnPath) {
  const std::vector<const PortalEndpoint*> endpoints = {
      &kCloudSignInEndpoint, &kCloudSignUpEndpoint, &kRegistrationEndpoint,
      &kGoogleExchangeEndpoint};
  for (const PortalEndpoint* endpoint : endpoints) {
    reply_with(*endpoint, reply_of(200, "{}"));
    EXPECT_TRUE(send(*endpoint).has_value()) << endpoint->path;
  }

  const std::vector<RecordedRequest> requests = fake_->requests();
  ASSERT_EQ(requests.size(), endpoints.size());
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    EXPECT_EQ(requests[i].path, endpoints[i]->path);
    EXPECT_EQ(requests[i].method, "POST");
  }
}

struct UnwritableBodyCase {
  std::string name;
  json body;
  std::string reason;
};

// depth counts object levels: 1 gives {}, 3 gives {"a":{"a":{}}}; so kMaxStoredDepth + 1 is one
// level past the limit.
json nested_objects(int depth) {
  json value = json::object();
  for (int level = 1; level < depth; ++level) value = json{{"a", std::move(value)}};
  return value;
}

class UnwritableBody : public PortalClientTest,
                       public ::testing::WithParamInterface<UnwritableBodyCase> {};

// The error carries the registration prefix plus the reason, and the fake records nothing, so the
// body is checked before any connection is made.
TEST_P(UnwritableBody, IsNotSentAndNamesTheReason) {
  Result<json> reply = send(kRegistrationEndpoint, GetParam().body);

  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text(), "Unable to register with Orvane Portal: " + GetParam().reason);
  EXPECT_TRUE(fake_->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableBody,
    ::testing::Values(
        UnwritableBodyCase{"TextNotUtf8", json{{"ownerName", "\xC3\x28"}},
                           "the request holds text that is not valid UTF-8."},
        UnwritableBodyCase{"TooDeep", nested_objects(kMaxStoredDepth + 1),
                           "the request is nested too deeply."}),
    case_name<UnwritableBodyCase>);

// ---------------------------------------------------------------------------
// What comes back

TEST_F(PortalClientTest, RefusalTextComesFromTheReplyOverTheWire) {
  struct Case {
    std::string body;
    std::string text;
  };
  // A string "error" wins over "message"; a non-string "error" falls back to "message"; with
  // neither, the endpoint's own default refusal text is used.
  const std::vector<Case> cases = {
      {R"({"error":"Wrong password.","message":"M"})", "Wrong password."},
      {R"({"error":401,"message":"Account locked."})", "Account locked."},
      {"{}", "Invalid email or password."},
  };
  for (const Case& c : cases) {
    reply_with(kCloudSignInEndpoint, reply_of(401, c.body));
    Result<json> reply = send(kCloudSignInEndpoint);
    ASSERT_FALSE(reply.has_value()) << c.body;
    EXPECT_EQ(reply.error().text(), c.text);
  }
}

struct InvalidReplyCase {
  std::string name;
  const PortalEndpoint* endpoint;
  int status;
  std::string body;
  std::string content_type;
};

// Each case names its endpoint, so every endpoint's own invalid_reply_text is exercised. A 500
// with a non-JSON page is an invalid reply, not a send failure. LargerThanLimit is the quoted
// string of kMaxPortalReplyBytes letters, two bytes over the limit; TooDeep opens 100,000 arrays.
std::vector<InvalidReplyCase> invalid_reply_cases() {
  return {
      {"Html", &kCloudSignInEndpoint, 200, "<!doctype html><p>Welcome</p>", "text/html"},
      {"Empty", &kRegistrationEndpoint, 200, "", "application/json"},
      {"ServerErrorPage", &kGoogleExchangeEndpoint, 500, "<html>Internal Server Error</html>",
       "text/html"},
      {"LargerThanLimit", &kCloudSignUpEndpoint, 200,
       '"' + std::string(kMaxPortalReplyBytes, 'a') + '"', "application/json"},
      {"TooDeep", &kCloudSignInEndpoint, 200,
       std::string(100'000, '[') + std::string(100'000, ']'), "application/json"},
  };
}

class InvalidReply : public PortalClientTest,
                     public ::testing::WithParamInterface<InvalidReplyCase> {};

TEST_P(InvalidReply, GivesTheEndpointsInvalidReplyText) {
  const InvalidReplyCase& c = GetParam();
  ScriptedReply scripted = reply_of(c.status, c.body);
  scripted.content_type = c.content_type;
  reply_with(*c.endpoint, scripted);

  Result<json> reply = send(*c.endpoint);

  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text(), c.endpoint->invalid_reply_text);
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidReply, ::testing::ValuesIn(invalid_reply_cases()),
                         case_name<InvalidReplyCase>);

TEST_F(PortalClientTest, ReplyOfExactlyTheLimitIsReadWhole) {
  // Two quotes plus kMaxPortalReplyBytes - 2 letters is exactly kMaxPortalReplyBytes, showing the
  // limit admits a reply of that size.
  const std::string text(kMaxPortalReplyBytes - 2, 'a');
  reply_with(kCloudSignInEndpoint, reply_of(200, '"' + text + '"'));

  Result<json> reply = send(kCloudSignInEndpoint);

  ASSERT_TRUE(reply.has_value()) << reply.error().text();
  EXPECT_EQ(*reply, text);
}

// The target path is scripted too, so following the Location would show up as a second recorded
// request and a success.
TEST_F(PortalClientTest, RedirectIsTheReplyAndIsNotFollowed) {
  const std::string elsewhere = "/api/booking/elsewhere";
  fake_->script(elsewhere, reply_of(200, R"({"followed":true})"));
  ScriptedReply redirect = reply_of(302, R"({"error":"Moved."})");
  redirect.headers = {{"Location", "https://portal.orvane.example" + elsewhere}};
  reply_with(kCloudSignInEndpoint, redirect);

  Result<json> reply = send(kCloudSignInEndpoint);

  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text(), "Moved.");
  ASSERT_EQ(fake_->requests().size(), 1u);
  EXPECT_EQ(fake_->requests()[0].path, kCloudSignInEndpoint.path);
}

// ---------------------------------------------------------------------------
// Time limit

TEST_F(PortalClientTest, NoHeadWithinTheLimitIsASendFailure) {
  // The request is recorded but no head arrives before the limit, so the failure is a send failure
  // with kUnableToReach and "timed out".
  ScriptedReply stalled = reply_of(200, "{}");
  stalled.stall_before_head = kLongStall;
  reply_with(kCloudSignUpEndpoint, stalled);
  NetworkSeams seams = fake_->seams();
  seams.time_limit = kShortLimit;

  Result<json> reply = send_portal_request(kCloudSignUpEndpoint, json::object(), seams);

  ASSERT_FALSE(reply.has_value());
  EXPECT_THAT(reply.error().text(), StartsWith(kUnableToReach));
  EXPECT_THAT(reply.error().text(), HasSubstr("timed out"));
  EXPECT_EQ(fake_->requests().size(), 1u);
}

// Here the head arrives and only the body stalls, so the failure is the endpoint's invalid-reply
// text instead of a send failure.
TEST_F(PortalClientTest, BodyNotInWithinTheLimitIsAnInvalidReply) {
  ScriptedReply stalled = reply_of(200, R"({"success":true})");
  stalled.stall_after_head = kLongStall;
  reply_with(kRegistrationEndpoint, stalled);
  NetworkSeams seams = fake_->seams();
  seams.time_limit = kShortLimit;

  Result<json> reply = send_portal_request(kRegistrationEndpoint, json::object(), seams);

  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text(), "Invalid registration response.");
}

// ---------------------------------------------------------------------------
// Failures to reach the portal

// A port on 127.0.0.1 that refuses connections: bound, so nobody else takes
// it, but not listening.
class RefusingPort {
 public:
  // Binding with port 0 lets the system pick a free loopback port, which getsockname reads back;
  // if any step fails port_ stays 0, which the test asserts against.
  RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (socket_ >= 0 && ::bind(socket_, generic, length) == 0 &&
        ::getsockname(socket_, generic, &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  // Closing at the end of the test releases the port.
  ~RefusingPort() {
    if (socket_ >= 0) ::close(socket_);
  }

  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

// Only the first connect_to entry's target port is changed, so the portal host still maps to
// loopback but lands on the refusing port; each endpoint's error starts with its own
// send_failure_prefix.
TEST_F(PortalClientTest, RefusedConnectionIsASendFailureWithTheLibrarysText) {
  RefusingPort refusing;
  ASSERT_NE(refusing.port(), 0);
  NetworkSeams seams = fake_->seams();
  seams.connect_to[0].address_port = refusing.port();

  for (const PortalEndpoint* endpoint : {&kCloudSignInEndpoint, &kRegistrationEndpoint,
                                         &kGoogleExchangeEndpoint}) {
    Result<json> reply = send_portal_request(*endpoint, json::object(), seams);
    ASSERT_FALSE(reply.has_value());
    EXPECT_THAT(reply.error().text(), StartsWith(std::string(endpoint->send_failure_prefix)));
    EXPECT_THAT(reply.error().text(), HasSubstr("connect"));
  }
}

struct TrustCase {
  std::string name;
  std::string certificate_host;
  bool other_authority;  // the client trusts a CA that did not sign the fake
  bool system_store;     // the client is given no CA file
};

// Not the fixture: each case starts its own fake with the certificate host it needs.
class UntrustedPeer : public ::testing::TestWithParam<TrustCase> {};

TEST_P(UntrustedPeer, IsASendFailureAndNothingIsSent) {
  const TrustCase& c = GetParam();
  FakePortalOptions options;
  options.certificate_host = c.certificate_host;
  std::unique_ptr<FakePortal> fake = start_fake(options);
  ASSERT_NE(fake, nullptr);
  fake->script(std::string(kCloudSignInEndpoint.path), reply_of(200, "{}"));
  NetworkSeams seams = fake->seams();
  // Written beside the fake's CA file, in the same folder.
  const std::filesystem::path other_ca = fake->ca_file().parent_path() / "other-ca.pem";
  if (c.other_authority) {
    Result<TestCertificateAuthority> other = TestCertificateAuthority::create("Other test CA");
    ASSERT_TRUE(other.has_value()) << other.error().text();
    ASSERT_TRUE(other->write_certificate_file(other_ca).has_value());
    seams.ca_file = other_ca;
  }
  // With no CA file the client relies on its default trust store, which the failure shows lacks
  // the test authority.
  if (c.system_store) seams.ca_file.reset();

  Result<json> reply = send_portal_request(kCloudSignInEndpoint, json::object(), seams);

  ASSERT_FALSE(reply.has_value());
  EXPECT_THAT(reply.error().text(), StartsWith(kUnableToReach));
  // Refused for its certificate, not for want of a connection.
  EXPECT_THAT(reply.error().text(), HasSubstr("certificate"));
  // No request is recorded because the handshake fails before any HTTP is written.
  EXPECT_TRUE(fake->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntrustedPeer,
    ::testing::Values(TrustCase{"SignedByAnotherAuthority", "portal.orvane.example", true, false},
                      TrustCase{"NotInTheSystemStore", "portal.orvane.example", false, true},
                      TrustCase{"IssuedForAnotherHost", "other.orvane.example", false, false}),
    case_name<TrustCase>);

TEST_F(PortalClientTest, PlainHttpIsNeverSpoken) {
  NetworkSeams seams = fake_->seams();
  // A port-80 mapping to the fake gives a plain http URL somewhere to connect; the client must
  // still refuse the http scheme, so no head arrives, the error mentions http and the fake records
  // nothing.
  seams.connect_to.push_back({"portal.orvane.example", 80, "127.0.0.1", fake_->port()});
  Result<PortalHttpClient> client = portal_http_client(seams);
  ASSERT_TRUE(client.has_value()) << client.error().text();

  HttpExchange exchange =
      client->post_json("http://portal.orvane.example/api/booking/auth/login", "{}");

  EXPECT_FALSE(exchange.head_received);
  EXPECT_THAT(exchange.error, HasSubstr("http"));
  EXPECT_TRUE(fake_->requests().empty());
}

}  // namespace
}  // namespace orvane
