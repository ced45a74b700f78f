// The Google sign-in commands through the dispatcher, with a fake browser
// that follows the authorisation address back to the loopback listener, the
// fake portal's code exchange (checked afterwards: client, redirect, code and
// the PKCE verifier against the challenge the browser saw) and a fake picture
// host reached through a connection mapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"
#include "core/google/fake_browser.h"
#include "core/google/unused_port.h"
#include "google/form_encoding.h"
#include "google/pkce.h"
#include "google/web_address.h"
#include "support/fake_portal.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::FakePortal;
using testing_support::ScriptedReply;
using testing_support::TempFolder;

// The portal paths the test scripts replies for; `portal_->requests()` then shows which of them
// the commands actually called.
constexpr const char* kExchange = "/api/booking/auth/google/exchange";
constexpr const char* kRegister = "/api/booking/register";
// The exchange reply's picture address names this host and path, and `seams()` maps this host's
// port 443 to the fake picture server, so the picture is fetched from the fake.
constexpr const char* kPictureHost = "lh3.googleusercontent.com";
constexpr const char* kPicturePath = "/a/grace";
// The body the picture host serves, scripted with content type image/png in the constructor.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// Every refused setup below expects this same text, whatever the cause: no Google sign-in, another
// e-mail, a sign-out in between, or a proof already used.
constexpr const char* kSetupNotVerified = "Sign in with Google again to set up this business.";

// The content type defaults to JSON because every reply here except the picture carries a JSON
// body.
ScriptedReply reply_of(int status, std::string body,
                       std::string content_type = "application/json") {
  ScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.content_type = std::move(content_type);
  return reply;
}

// Starts a fake whose certificate names `certificate_host`; if it cannot start, the test gets a
// non-fatal failure and this returns nullptr.
std::unique_ptr<FakePortal> fake_host(const std::string& certificate_host) {
  testing_support::FakePortalOptions options;
  options.certificate_host = certificate_host;
  auto fake = FakePortal::start(options);
  EXPECT_TRUE(fake.has_value()) << fake.error().text();
  return fake ? std::move(*fake) : nullptr;
}

// The user's browser: remembers the authorisation address and, as Google
// would after the user agreed, calls the redirect with a code and the state.
class FollowingOpener final : public Opener {
 public:
  Status open_url(std::string_view address) override {
    std::lock_guard lock(mutex_);
    opened_.emplace_back(address);
    std::string redirect;
    std::string state;
    const std::size_t query = address.find('?');
    for (const auto& [key, value] : form_decode(address.substr(query + 1))) {
      if (key == "redirect_uri") redirect = value;
      if (key == "state") state = value;
    }
    const auto parsed = parse_web_address(redirect);
    // Port 80 when the redirect names no port, 0 when it does not parse at all.
    const std::uint16_t port = parsed ? parsed->port.value_or(80) : 0;
    // The visit runs on its own thread so `open_url` returns before the loopback listener is
    // called, as with a real browser.
    visits_.emplace_back([port, state] {
      testing_support::visit(port, "/callback?code=code-1&state=" + form_encode(state));
    });
    return {};
  }
  // Returns a copy taken under the lock, because `open_url` may be running on another thread.
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // Joins every visit thread, since destroying a joinable `std::thread` terminates the program.
  ~FollowingOpener() override {
    for (std::thread& visit : visits_) visit.join();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::thread> visits_;
};

using BrowserDesktop = testing_support::WindowlessDesktop<FollowingOpener>;

// The redirect points at a loopback port that was free when picked; `FollowingOpener` reads the
// port back out of the authorisation address.
GoogleSignInSettings loopback_on_a_free_port() {
  GoogleSignInSettings settings;
  const std::uint16_t port = testing_support::unused_loopback_port();
  settings.redirect_uri = "http://127.0.0.1:" + std::to_string(port) + "/callback";
  return settings;
}

// An empty `business` makes the details check fail, as in
// `ASetupThatFailsItsChecksMayBeTriedAgain`.
json details(const char* business = "Hopper Hair") {
  return {
      {"ownerName", "Grace Hopper"}, {"business", business}, {"category", "Hair"}, {"phone", ""}};
}

class GoogleCommands : public testing::Test {
 protected:
  GoogleCommands() {
    fs::create_directories(data());
    state_.workspace = std::make_unique<Workspace>(data(), "installation-1");
    portal_->script(kRegister, reply_of(200, "{}"));
    pictures_->script(kPicturePath, reply_of(200, kPng, "image/png"));
    exchange_answers("Grace@Example.com", json("https://lh3.googleusercontent.com/a/grace"));
  }

  // Both fakes trusted, each reached through its own mapping.
  NetworkSeams seams() {
    // Starts from the portal's own seams and adds a mapping of the picture host to the second
    // fake's loopback port.
    NetworkSeams both = portal_->seams();
    both.connect_to.push_back({.host = kPictureHost,
                               .port = 443,
                               .address = "127.0.0.1",
                               .address_port = pictures_->port()});
    // Both fakes' certificate authorities are joined into one bundle, so connections to either
    // host are accepted.
    const fs::path bundle = root_.path() / "authorities.pem";
    std::ofstream out(bundle);
    for (const FakePortal* fake : {portal_.get(), pictures_.get()}) {
      out << testing_support::read_file(fake->ca_file());
    }
    both.ca_file = bundle;
    return both;
  }

  // Replaces the exchange script, so a test can change the e-mail or picture before its sign-in.
  void exchange_answers(const std::string& email, const json& picture) {
    const json reply = {
        {"success", true},
        {"user", {{"email", email}, {"name", "Grace Hopper"}, {"picture", picture}}}};
    portal_->script(kExchange, reply_of(200, reply.dump()));
  }

  fs::path data() const { return root_.path() / "workspace"; }
  Result<json> call(const std::string& name, json args = json::object()) {
    return testing_support::answer_of(dispatcher_, name, std::move(args)).result;
  }
  // The defaults make a setup that passes its checks: "offline pass" has 12 characters, and
  // `details()` fills the owner and business.
  Result<json> setup(const std::string& email, const std::string& password = "offline pass",
                     const json& typed = details()) {
    return call("auth_complete_google_setup",
                {{"email", email}, {"password", password}, {"details", typed}});
  }
  json status() { return call("auth_status").value(); }

  // Account commands are bound too, so `auth_status`, `auth_logout`, `auth_register` and
  // `auth_password` run against the same state as the Google commands.
  CommandTable bound_table() {
    CommandTable table =
        testing_support::table_of({account_commands(state_), google_commands(state_, settings_)});
    return table;
  }

  // Members are built in this order, and the order is needed: `seams()` reads `root_`, `portal_`
  // and `pictures_`, and `bound_table()` reads `state_` and `settings_` before `dispatcher_` is
  // built.
  TempFolder root_;
  std::unique_ptr<FakePortal> portal_ = fake_host(std::string(kPortalHost));
  std::unique_ptr<FakePortal> pictures_ = fake_host(kPictureHost);
  BrowserDesktop desktop_;
  AppState state_{desktop_, seams()};
  Runtime runtime_{2, 2};
  GoogleSignInSettings settings_ = loopback_on_a_free_port();
  Dispatcher dispatcher_{bound_table(), runtime_};
};

// A first sign-in answers with the user and `needsSetup` but opens no workspace.
TEST_F(GoogleCommands, FirstSignInNeedsSetupSignsNobodyInAndProvesTheVerifier) {
  const Result<json> answer = call("auth_google_login");

  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  const json expected_user = {{"email", "Grace@Example.com"},
                              {"name", "Grace Hopper"},
                              {"picture", "data:image/png;base64,iVBORw0KGgpwaXhlbHM="}};
  // The picture comes back as a data address built from the fake host's PNG, not as the remote
  // address.
  EXPECT_EQ(*answer, json({{"needsSetup", true}, {"user", expected_user}}));
  EXPECT_EQ(status()["signedIn"], false);
  // Exactly one request means the registration path was never called.
  EXPECT_TRUE(portal_->requests().size() == 1u);  // the exchange; no registration

  // The exchange carried what the authorisation promised.
  const std::vector<std::string> opened = desktop_.test_opener().opened();
  ASSERT_EQ(opened.size(), 1u);
  std::string challenge;
  // Takes the `code_challenge` that the browser saw in the authorisation address.
  for (const auto& [key, value] : form_decode(opened[0].substr(opened[0].find('?') + 1))) {
    if (key == "code_challenge") challenge = value;
  }
  const json body = json::parse(portal_->requests().front().body);
  EXPECT_EQ(body["code"], "code-1");
  EXPECT_EQ(body["redirectUri"], settings_.redirect_uri);
  EXPECT_EQ(body["clientId"], settings_.client_id);
  // Hashing the sent verifier must give that challenge, so the verifier belongs to this sign-in.
  EXPECT_EQ(pkce_challenge(body["codeVerifier"].get<std::string>()), challenge);
}

// After setup, a sign-out and a new sign-in open the workspace directly, with `needsSetup` false.
TEST_F(GoogleCommands, SetupCreatesTheWorkspaceAndTheNextSignInOpensIt) {
  ASSERT_TRUE(call("auth_google_login").has_value());

  const Result<json> made = setup("grace@example.com");

  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(made->dump(),
            R"({"message":"Business profile configured successfully.","success":true})");
  json now = status();
  EXPECT_EQ(now["signedIn"], true);
  // A Google-made owner has no password change.
  EXPECT_EQ(now["canChangePassword"], false);
  EXPECT_EQ(now["profilePicture"], "data:image/png;base64,iVBORw0KGgpwaXhlbHM=");
  // The registration is the last request, after the exchange.
  const json registration = json::parse(portal_->requests().back().body);
  EXPECT_EQ(registration["systemInfo"], json({{"appointmentsCount", 0},
                                              {"arch", "x86_64"},
                                              {"clientsCount", 0},
                                              {"os", "windows"},
                                              {"provider", "google"}}));
  EXPECT_EQ(registration["address"], "");

  ASSERT_TRUE(call("auth_logout").has_value());
  const Result<json> again = call("auth_google_login");
  ASSERT_TRUE(again.has_value()) << again.error().text();
  EXPECT_EQ((*again)["needsSetup"], false);
  EXPECT_EQ(status()["signedIn"], true);
}

TEST_F(GoogleCommands, SetupIsRefusedWithoutTheGoogleProofForThatEmail) {
  // No Google sign-in at all.
  Result<json> refused = setup("grace@example.com");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), kSetupNotVerified);

  // Another e-mail than the one Google verified.
  ASSERT_TRUE(call("auth_google_login").has_value());
  refused = setup("mallory@example.com");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), kSetupNotVerified);
  EXPECT_FALSE(fs::exists(data() / "businesses"));

  // Forgotten at sign-out.
  ASSERT_TRUE(call("auth_google_login").has_value());
  ASSERT_TRUE(call("auth_logout").has_value());
  refused = setup("grace@example.com");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), kSetupNotVerified);

  // Used once.
  ASSERT_TRUE(call("auth_google_login").has_value());
  // Leading and trailing spaces and a different case are still accepted as the verified e-mail.
  ASSERT_TRUE(setup(" GRACE@example.com ").has_value());
  ASSERT_TRUE(call("auth_logout").has_value());
  // The proof was consumed by the successful setup, so a second setup is refused even with another
  // password.
  refused = setup("grace@example.com", "another password");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), kSetupNotVerified);
}

// Each failed check leaves the user signed out, but the Google proof stays usable, so the final
// default setup succeeds.
TEST_F(GoogleCommands, ASetupThatFailsItsChecksMayBeTriedAgain) {
  ASSERT_TRUE(call("auth_google_login").has_value());
  const struct {
    std::string password;
    json typed;
    std::string text;
  } cases[] = {
      {"7 chars", details(), "Use a password between 8 and 128 characters."},
      {"offline pass", details(""), "Check your owner and business details."},
  };
  for (const auto& c : cases) {
    const Result<json> refused = setup("grace@example.com", c.password, c.typed);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), c.text);
    EXPECT_EQ(status()["signedIn"], false);
  }
  EXPECT_TRUE(setup("grace@example.com").has_value());
}

TEST_F(GoogleCommands, LocalOwnerSigningInWithGoogleOpensTheWorkspaceWithoutThePassword) {
  // A workspace is registered locally with a password before any Google sign-in.
  ASSERT_TRUE(
      call("auth_register",
           {{"email", "grace@example.com"}, {"password", "local password"}, {"details", details()}})
          .has_value());
  // Google reports the same e-mail in capitals and no picture; the sign-in still matches the local
  // owner.
  exchange_answers("GRACE@EXAMPLE.COM", nullptr);

  const Result<json> answer = call("auth_google_login");

  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ((*answer)["needsSetup"], false);
  // A null picture passes through as null.
  EXPECT_EQ((*answer)["user"]["picture"], nullptr);
  EXPECT_EQ(status()["signedIn"], true);
  const Result<json> change =
      call("auth_password", {{"current", "local password"}, {"next", "new password"}});
  ASSERT_FALSE(change.has_value());
  // Signed in through Google, even a correct current password cannot be changed.
  EXPECT_TRUE(change.error().text().starts_with("Password changes are unavailable"))
      << change.error().text();
  // Nothing is left for a setup to take over.
  EXPECT_EQ(setup("grace@example.com").error().text(), kSetupNotVerified);
}

TEST_F(GoogleCommands, ARefusedExchangeChangesNothing) {
  // HTTP 200 with `success` false is still a refusal, and its `error` text becomes the command's
  // error.
  portal_->script(kExchange, reply_of(200, R"({"success":false,"error":"Not allowed."})"));
  const Result<json> answer = call("auth_google_login");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "Not allowed.");
  EXPECT_EQ(setup("grace@example.com").error().text(), kSetupNotVerified);
  // No business folder was created by the refused sign-in or the refused setup.
  EXPECT_FALSE(fs::exists(data() / "businesses"));
}

}  // namespace
}  // namespace orvane
