// The commands that go through the account portal, and the registrations
// that follow a sign-in, against the fake HTTPS portal: exact bodies, the
// refusal texts, what changes locally, the lock-out, and the launch task with
// its hold on portal_sync.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/business_registration.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "auth/business_profile.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"
#include "core/auth/known_accounts.h"
#include "support/fake_portal.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::FakePortal;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
using testing_support::TempFolder;
using testing_support::write_file;
using namespace std::chrono_literals;

// Paths the fake portal scripts replies for and records requests to.
constexpr const char* kSignIn = "/api/booking/auth/login";
constexpr const char* kSignUp = "/api/booking/auth/signup";
constexpr const char* kRegister = "/api/booking/register";

// Device block expected in sign-in and sign-up bodies. Its installationId matches the id the
// fixture gives its Workspace.
const json kDevice = {{"appVersion", "1.0.0"},
                      {"installationId", "installation-1"},
                      {"mode", "desktop"},
                      {"platform", "windows"}};

ScriptedReply reply_of(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// Delays the reply head by stall, so the request stays in flight while the test acts.
ScriptedReply stalled(ScriptedReply reply, std::chrono::milliseconds stall) {
  reply.stall_before_head = stall;
  return reply;
}

// A failed start is recorded as a test failure with the portal's error text, and the function
// yields nullptr.
std::unique_ptr<FakePortal> started_portal() {
  auto portal = FakePortal::start();
  EXPECT_TRUE(portal.has_value()) << portal.error().text();
  return portal ? std::move(*portal) : nullptr;
}

class PortalCommands : public testing::Test {
 protected:
  // A default accepting reply for registration is scripted, so tests that don't script their own
  // still succeed at registering.
  PortalCommands() {
    fs::create_directories(data());
    state_.workspace = std::make_unique<Workspace>(data(), "installation-1");
    portal_->script(kRegister, reply_of(200, R"({"success":true})"));
  }

  fs::path data() const { return root_.path() / "workspace"; }

  // Runs a command through the dispatcher via the harness and returns only its result.
  Result<json> call(const std::string& name, json args) {
    return testing_support::answer_of(dispatcher_, name, std::move(args)).result;
  }
  Result<json> cloud_login(const std::string& email, const std::string& password) {
    return call("auth_cloud_login", {{"email", email}, {"password", password}});
  }
  // value() assumes auth_status succeeds.
  json status() { return call("auth_status", json::object()).value(); }

  // Recorded requests filtered by path, in recorded order.
  std::vector<RecordedRequest> requests_to(const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (RecordedRequest& request : portal_->requests()) {
      if (request.path == path) found.push_back(std::move(request));
    }
    return found;
  }
  // The one registration sent so far, as JSON.
  json registration() const {
    // Exactly one registration is expected. With none, it returns null JSON, so the following
    // comparison fails instead of parsing nothing.
    const auto sent = requests_to(kRegister);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? json() : json::parse(sent.front().body);
  }

  // Account, portal and reset commands, all bound to the same state_, so their effects show in
  // each other's answers.
  CommandTable bound_table() {
    CommandTable table = testing_support::table_of(
        {account_commands(state_), portal_commands(state_), reset_commands(state_)});
    return table;
  }

  TempFolder root_;
  // Declared before state_, which takes portal_->seams(); members initialise in order, so the
  // portal must already be started. runtime_ likewise precedes dispatcher_.
  std::unique_ptr<FakePortal> portal_ = started_portal();
  // Supplies the clock that the lock-out test advances.
  testing_support::ClockOnlyDesktop desktop_;
  AppState state_{desktop_, portal_->seams()};
  Runtime runtime_{2, 1};
  Dispatcher dispatcher_{bound_table(), runtime_};
};

// Expected registration body: the caller's texts plus fixed values. Address and country are empty,
// product is "booking", and systemInfo holds arch x86_64 and os windows.
json registration_of(const std::string& owner, const std::string& business,
                     const std::string& category, const std::string& phone,
                     const std::string& email) {
  return {{"address", ""},
          {"appVersion", "1.0.0"},
          {"category", category},
          {"clientName", business},
          {"country", ""},
          {"email", email},
          {"installationId", "installation-1"},
          {"ownerName", owner},
          {"phone", phone},
          {"product", "booking"},
          {"systemInfo", {{"arch", "x86_64"}, {"os", "windows"}}}};
}

// ---------------------------------------------------------------------------
// Cloud sign-in

TEST_F(PortalCommands, CloudSignInSendsTheBodyOpensANewWorkspaceAndAnswersTheReply) {
  // The reply says success false, yet the sign-in succeeds. The whole reply comes back as the
  // answer, and the user name becomes the owner name.
  const std::string reply = R"({"success":false,"user":{"name":"Grace Hopper"},"token":"t"})";
  portal_->script(kSignIn, reply_of(200, reply));

  // The email is sent trimmed and lowercased; the password is sent exactly as typed, spaces
  // included.
  const Result<json> answer = cloud_login(" Grace@Example.COM ", " pass word ");

  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, json::parse(reply));
  const auto sent = requests_to(kSignIn);
  ASSERT_EQ(sent.size(), 1u);
  // Compared as dumped text, so every key and value must match, not just the parsed meaning.
  EXPECT_EQ(sent.front().body,
            json({{"device", kDevice}, {"email", "grace@example.com"}, {"password", " pass word "}})
                .dump());
  const json now = status();
  EXPECT_EQ(now["signedIn"], true);
  EXPECT_EQ(now["profile"]["ownerName"], "Grace Hopper");
  // The new workspace's own profile is what gets registered.
  const json profile = now["profile"];
  // Registration uses the new workspace's stored profile, so whatever defaults it chose for
  // business, category and phone are what is sent.
  EXPECT_EQ(registration(),
            registration_of("Grace Hopper", profile["business"], profile["category"],
                            profile["phone"], "grace@example.com"));
}

// A user name that is not a string, here the number 7, falls back to the owner name "Owner".
TEST_F(PortalCommands, ReplyWithoutAUserNameNamesTheOwnerOwner) {
  portal_->script(kSignIn, reply_of(200, R"({"user":{"name":7}})"));
  ASSERT_TRUE(cloud_login("grace@example.com", "long enough 1").has_value());
  EXPECT_EQ(status()["profile"]["ownerName"], "Owner");
}

TEST_F(PortalCommands, ExistingWorkspaceWithoutAProfileRegistersTheDefaults) {
  portal_->script(kSignIn, reply_of(200, R"({"user":{"name":"Grace"}})"));
  // A business folder for the email that holds an owner file but no registration.json.
  const fs::path grace = business_folder(data(), "grace@example.com");
  write_file(grace / "owner.json", testing_support::account_record("grace@example.com").dump());

  ASSERT_TRUE(cloud_login("grace@example.com", "long enough 1").has_value());

  // Without a stored profile, the registration carries the owner name from the reply with the
  // default business name and the category "General".
  EXPECT_EQ(registration(),
            registration_of("Grace", "Orvane Business", "General", "", "grace@example.com"));
  EXPECT_FALSE(fs::exists(grace / "registration.json"));  // opened, not changed
}

// One scripted refusal: HTTP status, body, and the error text expected from it.
struct Refusal {
  int status;
  std::string body;
  std::string text;
};

class CloudSignInRefused : public PortalCommands, public testing::WithParamInterface<Refusal> {};

TEST_P(CloudSignInRefused, AnswersTheTextAndChangesNothingLocally) {
  portal_->script(kSignIn, reply_of(GetParam().status, GetParam().body));
  const Result<json> answer = cloud_login("grace@example.com", "long enough 1");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), GetParam().text);
  // Nothing is created locally, the user stays signed out and no registration is sent.
  EXPECT_FALSE(fs::exists(data() / "businesses"));
  EXPECT_EQ(status()["signedIn"], false);
  EXPECT_TRUE(requests_to(kRegister).empty());
}

// A message is shown as it stands, and with none a 401 gets the invalid-credentials text. An
// "error" member wins over "message", whatever the status, even 302. A body that is not JSON gives
// the invalid-response text whether the status is 200 or 500.
INSTANTIATE_TEST_SUITE_P(
    Replies, CloudSignInRefused,
    testing::Values(Refusal{401, R"({"message":"Account is suspended."})", "Account is suspended."},
                    Refusal{401, "{}", "Invalid email or password."},
                    Refusal{403, R"({"error":"E","message":"M"})", "E"},
                    Refusal{200, "<html>Welcome</html>",
                            "Portal returned an invalid JSON response."},
                    Refusal{500, "", "Portal returned an invalid JSON response."},
                    Refusal{302, R"({"error":"Moved"})", "Moved"}));

TEST_F(PortalCommands, LocalLockOutHoldsForCloudSignInWithoutAskingThePortal) {
  portal_->script(kSignIn, reply_of(200, "{}"));
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Five failed local sign-ins with a different email trigger the lock-out, so it covers the
    // cloud sign-in for another email too, without any request being made.
    ASSERT_FALSE(call("auth_login", {{"email", "nobody@example.com"}, {"password", "wrong one 1"}})
                     .has_value());
  }
  const Result<json> answer = cloud_login("grace@example.com", "long enough 1");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "Too many attempts. Please wait 30 seconds.");
  EXPECT_TRUE(requests_to(kSignIn).empty());

  // Advancing the fake clock past 30 seconds lifts the lock-out, and the portal is then asked.
  desktop_.test_clock().advance(31s);
  EXPECT_TRUE(cloud_login("grace@example.com", "long enough 1").has_value());
}

// Even with the portal scripted to accept, the local password rule of 8 to 128 characters refuses
// the sign-in, and the user stays signed out.
TEST_F(PortalCommands, AcceptedAccountWithAPasswordTooShortEndsInTheLocalText) {
  portal_->script(kSignIn, reply_of(200, "{}"));
  const Result<json> answer = cloud_login("grace@example.com", "short");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "Use a password between 8 and 128 characters.");
  EXPECT_EQ(status()["signedIn"], false);
}

// ---------------------------------------------------------------------------
// Cloud sign-up

json sign_up_args() {
  // Every text is padded with spaces and the email has capitals, so the test can check what is
  // trimmed, what is lowercased and what is kept.
  return {{"name", " Grace Hopper "},        {"email", " Grace@Example.com"},
          {"password", " secret pass "},     {"phone", " 555 0100 "},
          {"businessName", " Hopper Hair "}, {"category", " Hair "}};
}

TEST_F(PortalCommands, SignUpSendsNoCategoryAndRegistersItTrimmed) {
  portal_->script(kSignUp, reply_of(201, R"({"id":42})"));

  const Result<json> answer = call("auth_cloud_signup", sign_up_args());

  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, json({{"id", 42}}));
  const auto sent = requests_to(kSignUp);
  ASSERT_EQ(sent.size(), 1u);
  // The body's texts are trimmed and the email lowercased, while the password is sent as typed.
  // Category is left out of the body but appears, trimmed, in the registration.
  EXPECT_EQ(sent.front().body, json({{"businessName", "Hopper Hair"},
                                     {"device", kDevice},
                                     {"email", "grace@example.com"},
                                     {"name", "Grace Hopper"},
                                     {"password", " secret pass "},
                                     {"phone", "555 0100"}})
                                   .dump());
  EXPECT_EQ(registration(), registration_of("Grace Hopper", "Hopper Hair", "Hair", "555 0100",
                                            "grace@example.com"));
  EXPECT_EQ(status()["signedIn"], true);
}

TEST_F(PortalCommands, SignUpForAnEmailWithALocalLoginIsRefusedBeforeThePortal) {
  portal_->script(kSignUp, reply_of(200, "{}"));
  // A local registration first creates the email's business folder and owner file; auth_register
  // answers null on success.
  const json typed = {{"ownerName", "Grace"}, {"business", "Studio"}, {"category", "Hair"},
                      {"phone", ""}};
  ASSERT_EQ(call("auth_register", {{"email", "grace@example.com"},
                                   {"password", "local password"},
                                   {"details", typed}}),
            nullptr);
  const fs::path owner = business_folder(data(), "grace@example.com") / "owner.json";
  // Snapshot of the owner file, to show the refused sign-up leaves it untouched.
  const std::string before = testing_support::read_file(owner);

  const Result<json> answer = call("auth_cloud_signup", sign_up_args());

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "This email already has a local login. Choose Sign in.");
  EXPECT_TRUE(requests_to(kSignUp).empty());
  EXPECT_EQ(status()["signedIn"], false);
  EXPECT_EQ(testing_support::read_file(owner), before);
}

TEST_F(PortalCommands, RefusedRegistrationIsInvisibleToTheSignUp) {
  portal_->script(kSignUp, reply_of(200, "{}"));
  // Registration fails with 503, yet the sign-up still succeeds and answers the sign-up reply.
  portal_->script(kRegister, reply_of(503, R"({"success":true})"));
  const Result<json> answer = call("auth_cloud_signup", sign_up_args());
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, json::object());
}

TEST_F(PortalCommands, UnreachablePortalFailsTheSignUpWithTheTextTheScreenLooksFor) {
  // With the portal stopped, the error starts with a fixed prefix; the rest is connection detail
  // that varies.
  portal_->stop();
  const Result<json> answer = call("auth_cloud_signup", sign_up_args());
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().text().starts_with("Unable to reach the Orvane Portal: "))
      << answer.error().text();
  EXPECT_FALSE(fs::exists(data() / "businesses"));
}

// ---------------------------------------------------------------------------
// Registration on request and after a local sign-in

TEST_F(PortalCommands, RegisterBusinessPortalTrimsAndAnswersTheReplyUnchanged) {
  // The reply has unsorted nested keys and a null. The answer's dump has keys sorted at every
  // level with the null kept: it is the reply parsed, not rebuilt.
  portal_->script(kRegister, reply_of(200, R"({"b":1,"a":{"z":true,"c":null}})"));
  const json details = {
      {"ownerName", " Ada "}, {"business", " Studio "}, {"category", "Hair "}, {"phone", " 1 "}};
  // Texts are trimmed and the email is trimmed and lowercased in the registration sent.
  const Result<json> answer =
      call("register_business_portal", {{"details", details}, {"email", " ADA@example.com "}});
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(answer->dump(), R"({"a":{"c":null,"z":true},"b":1})");
  EXPECT_EQ(registration(), registration_of("Ada", "Studio", "Hair", "1", "ada@example.com"));
}

// Accepted are 200 with success true or with no success member. success false, or any non-2xx
// status whatever the body says, gives the retry text. A body that is not JSON gives its own text.
TEST_F(PortalCommands, RegistrationRepliesAndTheirTexts) {
  const struct {
    int status;
    std::string body;
    std::string text;  // empty: accepted
  } cases[] = {
      {200, R"({"success":true})", ""},
      {200, "{}", ""},
      {200, R"({"success":false})", "Portal registration failed. Retry synchronization."},
      {503, R"({"success":true})", "Portal registration failed. Retry synchronization."},
      {200, "registered", "Invalid registration response."},
  };
  const json args = {
      {"details", {{"ownerName", "A"}, {"business", "B"}, {"category", "C"}, {"phone", ""}}},
      {"email", "a@example.com"}};
  // Each case replaces the scripted reply before its own call.
  for (const auto& c : cases) {
    portal_->script(kRegister, reply_of(c.status, c.body));
    const Result<json> answer = call("register_business_portal", args);
    if (c.text.empty()) {
      EXPECT_TRUE(answer.has_value()) << c.body << ": " << answer.error().text();
    } else {
      ASSERT_FALSE(answer.has_value()) << c.body;
      EXPECT_EQ(answer.error().text(), c.text) << c.body;
    }
  }
}

TEST_F(PortalCommands, LocalRegistrationAndSignInRegisterAndIgnoreARefusal) {
  // Registration replies 500 with a non-JSON body, yet the local commands still answer null.
  portal_->script(kRegister, reply_of(500, "<html>down</html>"));
  const json details = {
      {"ownerName", " Ada "}, {"business", "Studio A"}, {"category", "Hair"}, {"phone", ""}};
  ASSERT_EQ(
      call("auth_register",
           {{"email", " Ada@Example.com "}, {"password", "ada password"}, {"details", details}}),
      nullptr);
  ASSERT_EQ(call("auth_login", {{"email", "ada@example.com"}, {"password", "ada password"}}),
            nullptr);

  const auto sent = requests_to(kRegister);
  // Two registrations: one after auth_register, built from the typed details, and one after
  // auth_login, built from the stored profile.
  ASSERT_EQ(sent.size(), 2u);
  const json expected = registration_of("Ada", "Studio A", "Hair", "", "ada@example.com");
  EXPECT_EQ(json::parse(sent[0].body), expected);  // the details as typed, trimmed
  EXPECT_EQ(json::parse(sent[1].body), expected);  // the stored profile
}

// ---------------------------------------------------------------------------
// The launch registration

TEST_F(PortalCommands, LaunchTaskRegistersTheRootProfileAndHoldsPortalSyncUntilDone) {
  // Root workspace profile with a mixed-case email and a registeredAt member; the email is sent
  // lowercased.
  write_file(data() / "registration.json",
             R"({"ownerName":"Root Owner","business":"Root Studio","category":"Nails",
                 "phone":"7","email":"Root@Example.com","registeredAt":1})");
  // Settings with an address text and a numeric country, to see where each lands in the body.
  write_file(data() / "bookings.json", R"({"settings":{"address":"1 High St","country":7}})");
  // The 300 ms stall keeps the registration in flight, so portal_sync stays held while reset is
  // tried.
  portal_->script(kRegister, stalled(reply_of(200, "{}"), 300ms));

  start_portal_registration_task(state_, runtime_);
  // Checked right after start_portal_registration_task returns, so the hold must be taken before
  // it returns, not later by the task.
  EXPECT_TRUE(state_.workspace->portal_sync.held());
  const Result<json> reset = call("reset_app_data", json::object());
  ASSERT_FALSE(reset.has_value());
  EXPECT_EQ(reset.error().text(),
            "Your workspace is syncing with your online account. Please wait until it has "
            "finished, then try again.");
  // The refused reset left the workspace's files in place.
  EXPECT_TRUE(fs::exists(data() / "registration.json"));

  // Polls every 10 ms until portal_sync is released or kPatience has passed.
  const auto deadline = std::chrono::steady_clock::now() + testing_support::kPatience;
  while (state_.workspace->portal_sync.held() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(state_.workspace->portal_sync.held());
  // The address text reaches the top level and systemInfo. The numeric country reaches only
  // systemInfo, staying a number, and the top-level country stays empty.
  json expected = registration_of("Root Owner", "Root Studio", "Nails", "7", "root@example.com");
  expected["address"] = "1 High St";
  expected["systemInfo"]["address"] = "1 High St";
  expected["systemInfo"]["country"] = 7;
  EXPECT_EQ(registration(), expected);
}

TEST_F(PortalCommands, LaunchTaskSendsEmptyTextsWithoutRootFilesAndReleasesOnFailure) {
  // Damaged bookings, no registration.json, and a stopped portal, so the send fails.
  write_file(data() / "bookings.json", "{ damaged");
  portal_->stop();
  start_portal_registration_task(state_, runtime_);
  const auto deadline = std::chrono::steady_clock::now() + testing_support::kPatience;
  while (state_.workspace->portal_sync.held() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  // portal_sync is released even though the registration could not be sent.
  EXPECT_FALSE(state_.workspace->portal_sync.held());

  // With no root profile, every text is empty. Damaged settings give null address and country in
  // systemInfo.
  json expected = registration_of("", "", "", "", "");
  expected["systemInfo"]["address"] = nullptr;
  expected["systemInfo"]["country"] = nullptr;
  // The body is recomputed from the same input without sending, since the portal is stopped.
  EXPECT_EQ(registration_body(launch_registration_input(state_)), expected);
}

TEST(RegistrationBody, ExtraMembersReplaceSystemInfoAndOnlyTextsReachTheTop) {
  RegistrationInput input{.owner_name = "O",
                          .business = "B",
                          .category = "C",
                          .phone = "P",
                          .email = "E@X.COM",
                          .installation_id = "i",
                          .app_version = "v",
                          .extra = json{{"os", "linux"}, {"address", 12}, {"country", "NZ"}}};
  const json body = registration_body(input);
  // Members of an object extra are merged into systemInfo: its os replaces the default, while arch
  // stays.
  EXPECT_EQ(body["systemInfo"],
            json({{"address", 12}, {"arch", "x86_64"}, {"country", "NZ"}, {"os", "linux"}}));
  // The numeric address stays out of the top level, which keeps "", while the text country reaches
  // it. The email is lowercased.
  EXPECT_EQ(body["address"], "");
  EXPECT_EQ(body["country"], "NZ");
  EXPECT_EQ(body["email"], "e@x.com");

  // An extra that is not an object is ignored, and systemInfo keeps only its defaults.
  input.extra = json::array({1, 2});
  EXPECT_EQ(registration_body(input)["systemInfo"], json({{"arch", "x86_64"}, {"os", "windows"}}));
}

}  // namespace
}  // namespace orvane
