// The account commands through the dispatcher, as the pages call them: the
// status record, registration, sign-in with its throttle on the injected
// clock, password change, sign-out, damaged files and a poisoned lock.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "auth/account.h"
#include "auth/owner_session.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"
#include "core/app/gate.h"
#include "core/auth/known_accounts.h"
#include "core/auth/test_clock.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::account_record;
using testing_support::Answer;
using testing_support::ClockOnlyDesktop;
using testing_support::Gate;
using testing_support::kKnownPassword;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::TestClock;
using testing_support::tree_of;
using testing_support::write_file;
using std::chrono::seconds;

using Tree = std::map<std::string, std::string>;

// SHA-256 of "ada@example.com".
const std::string kAdaFolder =
    "businesses/b5fc85e55755f9e0d030a10ab4429b6b2944855f9a0d60077fe832becbc41d72";

// Defaults give a complete, valid set of registration details; phone defaults to the empty string,
// so tests pass only the fields they change, e.g. details(" ") for a blank owner name.
json details(const char* owner = "Ada Lovelace", const char* business = "Studio A",
             const char* category = "Hair", const char* phone = "") {
  return {{"ownerName", owner}, {"business", business}, {"category", category}, {"phone", phone}};
}

// Each test gets a fresh temporary data folder, a workspace over it and a dispatcher bound to the
// account commands. Members are built in declaration order, so dispatcher_, declared last, finds
// root_, desktop_, state_ and while_hashing_ already constructed; the workspace itself is only set
// in the constructor body.
class AccountCommands : public testing::Test {
 protected:
  AccountCommands() {
    // The data folder must exist before the workspace is made over it.
    fs::create_directories(data());
    state_.workspace = std::make_unique<Workspace>(data(), "installation-1");
  }

  fs::path data() const { return root_.path() / "workspace"; }
  // Ada's business folder, named by the SHA-256 of her e-mail (see kAdaFolder).
  fs::path ada() const { return data() / kAdaFolder; }
  // Names are relative to the data folder and may include subfolders, e.g. kAdaFolder +
  // "/owner.json".
  void put(const std::string& name, const std::string& text) { write_file(data() / name, text); }
  // Ada's owner.json with the known password, in her business folder.
  void put_known_ada() {
    put(kAdaFolder + "/owner.json", account_record("ada@example.com").dump());
  }

  Answer answer_of(const std::string& name, json args) {
    return testing_support::answer_of(dispatcher_, name, std::move(args));
  }
  // Keeps only the command's result and drops which thread answered; answer_of is used where the
  // thread matters.
  Result<json> call(const std::string& name, json args = json::object()) {
    return answer_of(name, std::move(args)).result;
  }

  // Defaults to the password that account_record's default salt and hash were made from, so
  // login(email) is the correct sign-in.
  Result<json> login(const std::string& email, const std::string& password = kKnownPassword) {
    return call("auth_login", {{"email", email}, {"password", password}});
  }
  Result<json> change(const std::string& current, const std::string& next) {
    return call("auth_password", {{"current", current}, {"next", next}});
  }
  Result<json> register_owner(const std::string& email, const std::string& password,
                              const json& typed = details()) {
    return call("auth_register", {{"email", email}, {"password", password}, {"details", typed}});
  }
  // For status checks that must succeed; the caller expects a value here, not an error.
  json status() { return call("auth_status").value(); }

  // Changes the session directly, as the portal and Google operations do.
  void with_session(const std::function<void(OwnerSession&)>& change_session) {
    // ASSERT_TRUE in a void helper returns from the helper only, so when the lock cannot be taken
    // the callback is skipped and the test is marked failed.
    Result<SessionGuard> session = lock_state(*state_.workspace);
    ASSERT_TRUE(session.has_value());
    change_session(**session);
  }

  CommandTable bound_table() {
    // Wraps the real password check so a test can pause a sign-in or password change inside it,
    // before the hash runs, through while_hashing_.
    auto check_password = [this](const Account& account, std::string_view password) {
      if (while_hashing_) while_hashing_();
      return verify_password(account, password);
    };
    // The dispatcher sees only the account commands, so any other command name fails in these
    // tests.
    return testing_support::table_of({account_commands(state_, check_password)});
  }

  // Starts a sign-in without waiting for its answer.
  std::future<Result<json>> start_login(const std::string& password) {
    // Held by a shared pointer so the promise outlives this function and is still alive when the
    // dispatcher calls back later, possibly from another thread.
    auto promise = std::make_shared<std::promise<Result<json>>>();
    std::future<Result<json>> answer = promise->get_future();
    // Dispatches without waiting; the callback fulfils the future once the command answers,
    // letting a test run other commands meanwhile.
    dispatcher_.dispatch_command(Invocation{
        "auth_login", {{"email", "ada@example.com"}, {"password", password}}, "main",
        [promise](CommandAnswer given) { promise->set_value(testing_support::value_of(given)); }});
    return answer;
  }

  // The injected clock: advance() moves the monotonic time the throttle reads, set_wall() moves
  // the wall time registration reads.
  TestClock& clock() { return desktop_.test_clock(); }

  // Runs inside a sign-in's password check, before the hash; set before the
  // sign-in starts.
  std::function<void()> while_hashing_;
  // Declared before state_ and dispatcher_ so the temporary folder outlives the workspace and
  // commands that use it.
  TempFolder root_;
  ClockOnlyDesktop desktop_;
  AppState state_{desktop_, testing_support::refusing_portal()};
  Runtime runtime_{2, 1};
  Dispatcher dispatcher_{bound_table(), runtime_};
};

// An answer as text, so that a failed comparison shows it: the JSON, or the
// error text after "error: ".
std::string outcome(const Result<json>& answer) {
  // A success whose JSON is null dumps as "null", which is why the tests compare outcomes with
  // "null".
  return answer ? answer->dump() : "error: " + answer.error().text();
}

// The ASSERT_FALSE leaves only this helper on a success, skipping the text comparison; the calling
// test goes on.
void expect_error(const Result<json>& answer, const std::string& text) {
  ASSERT_FALSE(answer.has_value()) << answer->dump();
  EXPECT_EQ(answer.error().text(), text);
}

// ---------------------------------------------------------------------------
// Status and registration

TEST_F(AccountCommands, StatusOnAnEmptyDataFolderIsAllFalseAndNull) {
  // No files at all: nothing is configured, nobody is signed in and both profile fields are null.
  const Result<json> answer = call("auth_status");
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, json::parse(R"({"configured":false,"signedIn":false,
      "canChangePassword":false,"profile":null,"profilePicture":null})"));
}

TEST_F(AccountCommands, RegistrationMakesTheBusinessFolderAndLeavesTheOwnerSignedOut) {
  // Spaces around every field and a mixed-case e-mail: the stored e-mail comes out trimmed and
  // lower-cased, and each detail trimmed, as the checks below show.
  ASSERT_EQ(outcome(register_owner(" Ada@Example.COM ", "ada password",
                                   details(" Ada Lovelace ", "Studio A ", " Hair", " 555 "))),
            "null");

  const Tree tree = tree_of(data());
  // Exactly four entries, so registration writes no session, lock or temporary file into the data
  // folder.
  EXPECT_EQ(tree.size(), 4u) << "businesses, the folder, owner.json, registration.json";
  const json owner = json::parse(tree.at(kAdaFolder + "/owner.json"));
  EXPECT_EQ(owner.size(), 3u);
  EXPECT_EQ(owner["email"], "ada@example.com");
  // 32 hex digits are 16 salt bytes; 128 hex digits are 64 hash bytes; owner.json holds only these
  // two and the e-mail.
  EXPECT_TRUE(std::regex_match(owner["salt"].get<std::string>(), std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(owner["hash"].get<std::string>(), std::regex("[0-9a-f]{128}")));
  const json profile = json::parse(tree.at(kAdaFolder + "/registration.json"));
  // registeredAt is whole seconds from the injected wall clock; the "clock before 1970" case shows
  // registration refuses a negative one.
  EXPECT_EQ(profile, json::parse(R"({"ownerName": "Ada Lovelace", "business": "Studio A",
      "category": "Hair", "phone": "555", "email": "ada@example.com",
      "registeredAt": 1700000000})"));
  // Registering does not sign in: configured turns true, signedIn stays false.
  EXPECT_EQ(status(), json::parse(R"({"configured":true,"signedIn":false,
      "canChangePassword":false,"profile":null,"profilePicture":null})"));

  // The e-mail differs only in case from the registered one, so it counts as the same owner; the
  // tree compare proves the refusal wrote nothing.
  expect_error(register_owner("ADA@example.com", "other password"), kAlreadyRegisteredText);
  EXPECT_EQ(tree_of(data()), tree);

  // Sign-in applies the same trimming and lower-casing as registration.
  ASSERT_EQ(outcome(login(" ADA@EXAMPLE.COM ", "ada password")), "null");
  EXPECT_EQ(status(), (json{{"configured", true},
                            {"signedIn", true},
                            {"canChangePassword", true},
                            {"profile", profile},
                            {"profilePicture", nullptr}}));
  // While signed in, both registering and signing in again are refused with their own texts.
  expect_error(register_owner("ben@example.com", "ben password"), kSignOutBeforeRegisteringText);
  expect_error(login("ada@example.com", "ada password"), kSignOutFirstText);

  ASSERT_EQ(outcome(call("auth_logout")), "null");
  EXPECT_EQ(status()["signedIn"], false);
}

// One refused registration: files written before the call, its arguments and the expected error
// text.
struct RefusedRegistration {
  const char* label;
  Tree files;  // below the data folder, before the call
  json args;
  std::string error;
  // When true, the wall clock is set to one second before 1970 before the call.
  bool clock_before_1970 = false;
};

// Lets gtest print the case by its label instead of dumping the struct bytes.
void PrintTo(const RefusedRegistration& c, std::ostream* out) { *out << c.label; }

class RegistrationRefused : public AccountCommands,
                            public testing::WithParamInterface<RefusedRegistration> {};

TEST_P(RegistrationRefused, AnswersTheTextAndWritesNothing) {
  const RefusedRegistration& c = GetParam();
  for (const auto& [name, text] : c.files) put(name, text);
  if (c.clock_before_1970) clock().set_wall(TestClock::WallTime(seconds(-1)));
  // Snapshot of the whole data folder, compared after the call to show a refusal writes nothing,
  // not even a temporary file.
  const Tree before = tree_of(data());

  expect_error(call("auth_register", c.args), c.error);

  EXPECT_EQ(tree_of(data()), before);
}

json registration_args(const char* email, const char* password, json typed = details()) {
  return {{"email", email}, {"password", password}, {"details", std::move(typed)}};
}

// A details object that lacks the phone field entirely, as opposed to an empty phone.
json details_without_phone() {
  json typed = details();
  typed.erase("phone");
  return typed;
}

// The order of the checks shows in "details before e-mail": with a blank owner name, a bad e-mail
// and a short password the answer is still kCheckDetailsText. An existing business folder, even
// empty, counts as registered, as do matching entries in the legacy owner.json or logins.json at
// the data root, compared without case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationRefused,
    testing::Values(
        RefusedRegistration{"details without phone", {},
                            registration_args("ada@example.com", "ada password",
                                              details_without_phone()),
                            "invalid args `details` for command `auth_register`: missing field "
                            "`phone`"},
        RefusedRegistration{"blank owner name", {},
                            registration_args("ada@example.com", "ada password", details(" ")),
                            kCheckDetailsText},
        RefusedRegistration{"details before e-mail", {},
                            registration_args("ada", "short", details("")), kCheckDetailsText},
        RefusedRegistration{"bad e-mail", {}, registration_args("ada@example", "ada password"),
                            kInvalidEmailText},
        RefusedRegistration{"short password", {}, registration_args("ada@example.com", "1234567"),
                            kPasswordLengthText},
        RefusedRegistration{"clock before 1970", {},
                            registration_args("ada@example.com", "ada password"),
                            kCheckClockText, true},
        RefusedRegistration{"empty business folder exists", {{kAdaFolder + "/.keep", ""}},
                            registration_args("ada@example.com", "ada password"),
                            kAlreadyRegisteredText},
        RefusedRegistration{"legacy owner with the e-mail",
                            {{"owner.json", account_record("ada@example.com").dump()}},
                            registration_args("Ada@example.com", "ada password"),
                            kAlreadyRegisteredText},
        RefusedRegistration{"legacy login with the e-mail",
                            {{"logins.json", json::array({account_record("ada@example.com")})
                                                 .dump()}},
                            registration_args("ada@example.com", "ada password"),
                            kAlreadyRegisteredText},
        RefusedRegistration{"damaged legacy owner", {{"owner.json", "{\"email\""}},
                            registration_args("ada@example.com", "ada password"),
                            kDamagedFileText}));

// ---------------------------------------------------------------------------
// Sign-in

struct VectorSignIn {
  // Salt and hash are stored as written in owner.json; signs_in tells whether the given password
  // must succeed.
  const char* label;
  std::string salt;
  std::string hash;
  std::string password;
  bool signs_in;
};

void PrintTo(const VectorSignIn& c, std::ostream* out) { *out << c.label; }

class KnownAnswerSignIn : public AccountCommands,
                          public testing::WithParamInterface<VectorSignIn> {};

// The hash is computed over the salt's text as stored, hex digits and their case included; the
// last vector, made over the decoded salt bytes, must be refused.
TEST_P(KnownAnswerSignIn, SignsInOnlyWithTheHashOverTheSaltText) {
  const VectorSignIn& c = GetParam();
  put(kAdaFolder + "/owner.json", account_record("ada@example.com", c.salt, c.hash).dump());

  const Result<json> answer = login("ada@example.com", c.password);

  if (c.signs_in) {
    EXPECT_EQ(outcome(answer), "null");
  } else {
    expect_error(answer, kWrongCredentialsText);
  }
  EXPECT_EQ(status()["signedIn"], c.signs_in);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, KnownAnswerSignIn,
    testing::Values(
        VectorSignIn{"salt text", testing_support::kKnownSalt, testing_support::kKnownHash,
                     kKnownPassword, true},
        VectorSignIn{"upper-case salt text", testing_support::kKnownUpperSalt,
                     testing_support::kKnownUpperHash, kKnownPassword, true},
        VectorSignIn{"unicode password", testing_support::kKnownSalt,
                     testing_support::kUnicodeHash, testing_support::kUnicodePassword, true},
        VectorSignIn{"hash over the decoded salt", testing_support::kKnownSalt,
                     testing_support::kDecodedSaltHash, kKnownPassword, false}));

// Legacy layout: owner.json, logins.json and registration.json directly in the data folder. A
// login there signs in to the data folder and gets its registration as profile.
TEST_F(AccountCommands, TheLegacyOwnerAndLoginsSignInToTheDataFolder) {
  put("owner.json", account_record("ada@example.com").dump());
  put("logins.json", json::array({account_record("ben@example.com")}).dump());
  put("registration.json", registration_to_json(Registration{
                               {"Ada", "Old Studio", "Hair", ""}, "ada@example.com", 5}).dump());
  // A login kept only in another business's folder is not searched.
  put("businesses/other/logins.json", json::array({account_record("cy@example.com")}).dump());

  // cy exists only in another business's logins.json, which sign-in does not search, so the answer
  // is wrong credentials rather than success.
  expect_error(login("cy@example.com"), kWrongCredentialsText);
  ASSERT_EQ(outcome(login(" Ben@Example.com")), "null");
  // The profile comes from the root registration.json because ben's login signed in to the data
  // folder.
  EXPECT_EQ(status()["profile"]["business"], "Old Studio");
  ASSERT_EQ(outcome(call("auth_logout")), "null");
  ASSERT_EQ(outcome(login("ada@example.com")), "null");
  EXPECT_EQ(status()["configured"], true);
}

// Writes killed before their rename leave temporary files and staged
// folders; opening the workspace removes exactly those, and only once the
// sign-in succeeded.
TEST_F(AccountCommands, ASignInRemovesTheLeftoversOfInterruptedWritesFromItsFolder) {
  // left lists what must be removed; the look-alike names and a symbolic link, plus owner.json,
  // must stay.
  put_known_ada();
  const fs::path outside = root_.path() / "outside";
  write_file(outside / ".tmpOut001", "outside");
  // "<folder>" marks a directory entry in the tree; its contents are listed as separate entries.
  const Tree left{{".tmpCopy01", "[1, 2"},
                  {".tmpStage1", "<folder>"},
                  {".tmpStage1/registration.json", "{"}};
  for (const auto& [name, text] : left) {
    // The folder entry is not written itself; writing the file inside it creates the folder.
    if (text != "<folder>") put(kAdaFolder + "/" + name, text);
  }
  // Names that only resemble the leftovers: a shorter suffix, and the marker in the middle of a
  // name. Both are kept.
  put(kAdaFolder + "/.tmpCopy1", "look-alike");
  put(kAdaFolder + "/bookings.json.tmpCopy01", "look-alike");
  // The link has a leftover-like name but points outside the business folder; it is kept and its
  // target is left untouched.
  fs::create_symlink(outside / ".tmpOut001", ada() / ".tmpLink01");
  Tree kept = tree_of(ada());
  for (const auto& entry : left) kept.erase(entry.first);

  // A failed sign-in opens no workspace, so every leftover is still there.
  expect_error(login("ada@example.com", "wrong password"), kWrongCredentialsText);
  EXPECT_EQ(tree_of(ada()).size(), kept.size() + left.size());

  ASSERT_EQ(outcome(login("ada@example.com")), "null");
  EXPECT_EQ(tree_of(ada()), kept);
  // The file outside, reached only through the link, is unchanged.
  EXPECT_EQ(tree_of(outside), (Tree{{".tmpOut001", "outside"}}));
}

// ---------------------------------------------------------------------------
// Throttle, on the injected monotonic clock

TEST_F(AccountCommands, FiveFailuresLockEverySignInForThirtySeconds) {
  // Five wrong passwords start a lock-out that refuses every sign-in, even with the right password
  // and for another e-mail, so the counter is not per account.
  put_known_ada();
  for (int attempt = 1; attempt <= 5; ++attempt) {
    expect_error(login("ada@example.com", "wrong password"), kWrongCredentialsText);
  }
  expect_error(login("ada@example.com"), kTooManyAttemptsText);
  expect_error(login("ben@example.com"), kTooManyAttemptsText);
  // 29 seconds on the monotonic clock is still inside the lock-out; one more second ends it.
  clock().advance(seconds(29));
  expect_error(login("ada@example.com"), kTooManyAttemptsText);
  clock().advance(seconds(1));

  ASSERT_EQ(outcome(login("ada@example.com")), "null");

  // The count starts again from 0: four more failures lock nothing.
  ASSERT_EQ(outcome(call("auth_logout")), "null");
  // Four failures after the lock-out ended stay under the limit of five, proving the count was
  // reset.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    expect_error(login("nobody@example.com"), kWrongCredentialsText);
  }
  EXPECT_EQ(outcome(login("ada@example.com")), "null");
}

// The hash runs with the session lock released: a synchronous command on the
// main thread answers while a sign-in is inside it. Were the lock held, the
// status would wait until the sign-in gave up waiting for the release.
TEST_F(AccountCommands, StatusAnswersWhileASignInHashes) {
  // The hook signals that the hash has begun, then waits for the release; the main thread asks for
  // the status in between.
  put_known_ada();
  Gate hashing, release;
  std::atomic<bool> released_in_time{false};
  while_hashing_ = [&] {
    hashing.open();
    // Records whether the release came before the wait gave up, so a lock held during the hash
    // would show up as a failure here.
    released_in_time = release.opens_in_time();
  };
  std::future<Result<json>> signed_in = start_login(kKnownPassword);
  ASSERT_TRUE(hashing.opens_in_time());
  // Answers while the sign-in is paused inside its hash, and reports not signed in yet.
  EXPECT_EQ(status()["signedIn"], false);
  release.open();
  ASSERT_EQ(signed_in.wait_for(testing_support::kPatience), std::future_status::ready);
  EXPECT_EQ(outcome(signed_in.get()), "null");
  EXPECT_TRUE(released_in_time.load());
  EXPECT_EQ(status()["signedIn"], true);
}

// Two wrong passwords hashed side by side after four failures: the first to
// finish starts the lock-out, the second finds it and is not counted.
TEST_F(AccountCommands, ALockOutThatBeginsDuringAHashRefusesThatSignIn) {
  // Four failures first, so the next wrong password reaches the limit of five.
  put_known_ada();
  for (int attempt = 1; attempt <= 4; ++attempt) {
    expect_error(login("ada@example.com", "wrong password"), kWrongCredentialsText);
  }
  Gate both_hashing;
  std::atomic<int> hashing{0};
  // Each hashing sign-in bumps the counter; the second one opens the gate, so both wait until both
  // are inside the hash at once.
  while_hashing_ = [&] {
    if (++hashing == 2) both_hashing.open();
    (void)both_hashing.opens_in_time();
  };
  std::future<Result<json>> first = start_login("wrong password");
  std::future<Result<json>> second = start_login("wrong password");
  std::multiset<std::string> answers;
  // Order of finishing is not fixed, hence a multiset of answers instead of first and second.
  for (std::future<Result<json>>* answer : {&first, &second}) {
    ASSERT_EQ(answer->wait_for(testing_support::kPatience), std::future_status::ready);
    answers.insert(outcome(answer->get()));
  }
  // Cleared so later sign-ins do not wait on the gate.
  while_hashing_ = nullptr;
  // One failure is counted and starts the lock-out; the other, finishing after it, is refused with
  // the lock-out text.
  EXPECT_EQ(answers, (std::multiset<std::string>{"error: " + std::string(kTooManyAttemptsText),
                                                 "error: " + std::string(kWrongCredentialsText)}));
  expect_error(login("ada@example.com"), kTooManyAttemptsText);

  // The refused one counted nothing: after the lock-out, four failures lock nothing.
  clock().advance(seconds(30));
  // After the lock-out ends, four more failures lock nothing; had the refused attempt counted, the
  // count would already be over.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    expect_error(login("ada@example.com", "wrong password"), kWrongCredentialsText);
  }
  EXPECT_EQ(outcome(login("ada@example.com")), "null");
}

// Four failures, then a success, then four failures: the success resets the count, so eight
// failures in total lock nothing.
TEST_F(AccountCommands, ASuccessInBetweenResetsTheCount) {
  put_known_ada();
  for (int attempt = 1; attempt <= 4; ++attempt) {
    expect_error(login("nobody@example.com"), kWrongCredentialsText);
  }
  ASSERT_EQ(outcome(login("ada@example.com")), "null");
  ASSERT_EQ(outcome(call("auth_logout")), "null");
  for (int attempt = 1; attempt <= 4; ++attempt) {
    expect_error(login("nobody@example.com"), kWrongCredentialsText);
  }
  EXPECT_EQ(outcome(login("ada@example.com")), "null");
}

// Wrong current passwords in a password change count like failed sign-ins. The lock-out is checked
// before "sign out first" and before the password itself, and signing out does not lift it.
TEST_F(AccountCommands, WrongCurrentPasswordsCountAndSigningOutKeepsTheLockOut) {
  put_known_ada();
  ASSERT_EQ(outcome(login("ada@example.com")), "null");
  for (int attempt = 1; attempt <= 5; ++attempt) {
    expect_error(change("wrong password", "new password"), kWrongCredentialsText);
  }
  // The lock-out comes before "sign out first" and before the password check.
  expect_error(login("ada@example.com"), kTooManyAttemptsText);
  expect_error(change(kKnownPassword, "new password"), kTooManyAttemptsText);
  ASSERT_EQ(outcome(call("auth_logout")), "null");
  expect_error(login("ada@example.com"), kTooManyAttemptsText);

  clock().advance(seconds(30));
  EXPECT_EQ(outcome(login("ada@example.com")), "null");
}

// Four failed password changes and one failed sign-in make five, enough for the lock-out.
TEST_F(AccountCommands, SignInsAndPasswordChecksShareOneCounter) {
  put_known_ada();
  ASSERT_EQ(outcome(login("ada@example.com")), "null");
  for (int attempt = 1; attempt <= 4; ++attempt) {
    expect_error(change("wrong password", "new password"), kWrongCredentialsText);
  }
  ASSERT_EQ(outcome(call("auth_logout")), "null");
  expect_error(login("nobody@example.com"), kWrongCredentialsText);
  expect_error(login("ada@example.com"), kTooManyAttemptsText);
}

// ---------------------------------------------------------------------------
// Password change

TEST_F(AccountCommands, APasswordChangeNeedsTheCurrentPasswordAndAValidNewOne) {
  put_known_ada();
  ASSERT_EQ(outcome(login("ada@example.com")), "null");
  const std::string before = read_file(ada() / "owner.json");

  // Current password right, new one seven characters: refused for its length.
  expect_error(change(kKnownPassword, "1234567"), kPasswordLengthText);
  // Both wrong: the answer is about the current password, so that is checked before the new one's
  // length; the file stays byte for byte the same.
  expect_error(change("wrong password", "1234567"), kWrongCredentialsText);
  EXPECT_EQ(read_file(ada() / "owner.json"), before);

  ASSERT_EQ(outcome(change(kKnownPassword, "new password")), "null");
  const json owner = json::parse(read_file(ada() / "owner.json"));
  EXPECT_EQ(owner["email"], "ada@example.com");
  // A change writes a fresh salt, not only a new hash.
  EXPECT_NE(owner["salt"], testing_support::kKnownSalt);

  ASSERT_EQ(outcome(call("auth_logout")), "null");
  expect_error(login("ada@example.com"), kWrongCredentialsText);
  EXPECT_EQ(outcome(login("ada@example.com", "new password")), "null");
}

// logins.json holds cy twice around ben; the change must rewrite only ben's entry, keep the others
// and their order, and leave owner.json byte for byte the same.
TEST_F(AccountCommands, ALoginChangesOnlyItsOwnEntry) {
  const std::string owner = account_record("ada@example.com").dump();
  const json cy = account_record("cy@example.com");
  put("owner.json", owner);
  put("logins.json", json::array({cy, account_record("ben@example.com"), cy}).dump());
  ASSERT_EQ(outcome(login("ben@example.com")), "null");

  ASSERT_EQ(outcome(change(kKnownPassword, "ben's new password")), "null");

  const json logins = json::parse(read_file(data() / "logins.json"));
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[0], cy);
  EXPECT_EQ(logins[1]["email"], "ben@example.com");
  EXPECT_NE(logins[1]["hash"], testing_support::kKnownHash);
  EXPECT_EQ(logins[2], cy);
  EXPECT_EQ(read_file(data() / "owner.json"), owner);
  ASSERT_EQ(outcome(call("auth_logout")), "null");
  EXPECT_EQ(outcome(login("ben@example.com", "ben's new password")), "null");
}

// Four refusals in turn: signed out, signed in with Google, an owner folder with no owner.json,
// and a data-folder session whose e-mail is in neither owner.json nor logins.json.
TEST_F(AccountCommands, APasswordChangeIsRefusedWhenItCannotApply) {
  expect_error(change(kKnownPassword, "new password"), kSignInRequiredText);

  // Opens a Google session directly on Ada's folder; canChangePassword then reports false.
  with_session([&](OwnerSession& session) {
    open_workspace(session, ada(), "ada@example.com", true);
  });
  expect_error(change(kKnownPassword, "new password"), kGooglePasswordText);
  EXPECT_EQ(status()["canChangePassword"], false);

  // Same folder, now a password session: Ada's folder has no owner.json, so the owner is missing.
  with_session([&](OwnerSession& session) { session.signed_in_with_google = false; });
  expect_error(change(kKnownPassword, "new password"), kOwnerMissingText);

  // owner.json is Ada's and there is no logins.json, so ben, signed in to the data folder, has no
  // login to change.
  put("owner.json", account_record("ada@example.com").dump());
  with_session([&](OwnerSession& session) {
    open_workspace(session, data(), "ben@example.com", false);
  });
  expect_error(change(kKnownPassword, "new password"), kLoginMissingText);
}

// ---------------------------------------------------------------------------
// Damaged and unreadable files: the text, and the file left as it was

struct DamagedCase {
  const char* label;
  Tree files;
  // When set, a password session is opened on this folder, below the data folder, before the
  // command runs.
  std::optional<std::string> signed_in_folder;  // below the data folder
  std::string command;
  json args;
  std::string error;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.label; }

class DamagedFiles : public AccountCommands, public testing::WithParamInterface<DamagedCase> {};

// The expected text with kDataFolder replaced by this test's data folder.
constexpr std::string_view kDataFolder = "<data>";

TEST_P(DamagedFiles, AreReportedAndNeverOverwritten) {
  const DamagedCase& c = GetParam();
  for (const auto& [name, text] : c.files) put(name, text);
  if (c.signed_in_folder) {
    with_session([&](OwnerSession& session) {
      open_workspace(session, data() / *c.signed_in_folder, "ada@example.com", false);
    });
  }
  const Tree before = tree_of(data());
  // Only the first "<data>" in the expected text is replaced with this test's real data folder
  // path.
  std::string error = c.error;
  if (const std::size_t at = error.find(kDataFolder); at != std::string::npos) {
    error.replace(at, kDataFolder.size(), data().string());
  }

  expect_error(call(c.command, c.args), error);

  EXPECT_EQ(tree_of(data()), before);
  // A damaged or unreadable file must not be taken for a wrong password, so the throttle count
  // stays zero.
  with_session([](OwnerSession& session) {
    EXPECT_EQ(session.failed_attempts, 0) << "not counted as a wrong password";
  });
}

// The reader's text for a place below the data folder.
std::string unreadable(const std::string& system_text, const std::string& below_data) {
  // E.g. ("Is a directory", "owner.json") gives the read-failed prefix, then Is a directory at
  // path "<data>/owner.json", with "<data>" replaced in the test.
  return std::string(kReadFailedPrefix) + system_text + " at path \"" + std::string(kDataFolder) +
         "/" + below_data + "\"";
}

// Correct credentials, so any error these cases answer comes from the files, not the password.
const json kAdaLogin{{"email", "ada@example.com"}, {"password", kKnownPassword}};
const json kBenLogin{{"email", "ben@example.com"}, {"password", kKnownPassword}};
const json kChange{{"current", kKnownPassword}, {"next", "new password"}};

// Names ending in a slash are put as folders, which the expected "Is a directory" texts rely on.
// Damaged content gives a fixed text; an unreadable place gives the system's reason and the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    testing::Values(
        DamagedCase{"owner.json not JSON", {{kAdaFolder + "/owner.json", "{\"email\": "}}, {},
                    "auth_login", kAdaLogin, kDamagedFileText},
        DamagedCase{"owner.json without hash",
                    {{kAdaFolder + "/owner.json", R"({"email": "ada@example.com", "salt": "00"})"}},
                    {}, "auth_login", kAdaLogin, kOwnerAccountDamagedText},
        DamagedCase{"logins.json an object",
                    {{"owner.json", account_record("ada@example.com").dump()},
                     {"logins.json", account_record("ben@example.com").dump()}},
                    {}, "auth_login", kBenLogin, "The local login file is damaged."},
        DamagedCase{"logins.json entry with a short salt",
                    {{"owner.json", account_record("ada@example.com").dump()},
                     {"logins.json",
                      json::array({account_record("ben@example.com", "0011")}).dump()}},
                    {}, "auth_login", kBenLogin, kOwnerAccountDamagedText},
        DamagedCase{"legacy owner.json damaged", {{"owner.json", "]"}}, {}, "auth_status",
                    json::object(), kDamagedFileText},
        DamagedCase{"registration.json not JSON",
                    {{kAdaFolder + "/registration.json", ""}}, kAdaFolder, "auth_status",
                    json::object(), kDamagedFileText},
        DamagedCase{"registration.json an array",
                    {{kAdaFolder + "/registration.json", "[]"}}, kAdaFolder, "auth_status",
                    json::object(), kProfileUnreadableText},
        DamagedCase{"owner.json damaged at a password change",
                    {{kAdaFolder + "/owner.json", "nope"}}, kAdaFolder, "auth_password", kChange,
                    kDamagedFileText},
        // Unreadable places: what stopped the read and where, never a wrong
        // password or a missing account.
        DamagedCase{"businesses a file at sign-in", {{"businesses", "not a folder"}}, {},
                    "auth_login", kAdaLogin, unreadable("Not a directory", kAdaFolder)},
        DamagedCase{"owner.json a folder at sign-in", {{kAdaFolder + "/owner.json/", ""}}, {},
                    "auth_login", kAdaLogin,
                    unreadable("Is a directory", kAdaFolder + "/owner.json")},
        DamagedCase{"businesses a file at registration", {{"businesses", "not a folder"}}, {},
                    "auth_register",
                    {{"email", "ada@example.com"}, {"password", kKnownPassword},
                     {"details", details()}},
                    unreadable("Not a directory", kAdaFolder)},
        DamagedCase{"legacy owner.json a folder at status", {{"owner.json/", ""}}, {},
                    "auth_status", json::object(), unreadable("Is a directory", "owner.json")},
        DamagedCase{"registration.json a folder at status",
                    {{kAdaFolder + "/registration.json/", ""}}, kAdaFolder, "auth_status",
                    json::object(), unreadable("Is a directory", kAdaFolder + "/registration.json")},
        DamagedCase{"logins.json a folder at a password change",
                    {{kAdaFolder + "/owner.json", account_record("ben@example.com").dump()},
                     {kAdaFolder + "/logins.json/", ""}},
                    kAdaFolder, "auth_password", kChange,
                    unreadable("Is a directory", kAdaFolder + "/logins.json")}));

// ---------------------------------------------------------------------------
// The session lock and the threads

class PoisonedLock : public AccountCommands,
                     public testing::WithParamInterface<std::pair<const char*, json>> {};

// The guard is held when the exception is thrown and is destroyed during unwinding; the test
// expects the lock to stay unusable afterwards, so every command answers busy and writes nothing.
TEST_P(PoisonedLock, MakesEveryCommandAnswerBusy) {
  try {
    Result<SessionGuard> session = lock_state(*state_.workspace);
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  // Written straight to disk, not through the lock, so the known account exists when the command
  // runs.
  put_known_ada();
  const Tree before = tree_of(data());

  expect_error(call(GetParam().first, GetParam().second), kWorkspaceBusyText);

  EXPECT_EQ(tree_of(data()), before);
}

// Test names come from the command name, e.g.
// Commands/PoisonedLock.MakesEveryCommandAnswerBusy/auth_login.
INSTANTIATE_TEST_SUITE_P(
    Commands, PoisonedLock,
    testing::Values(std::pair<const char*, json>{"auth_status", json::object()},
                    std::pair<const char*, json>{"auth_logout", json::object()},
                    std::pair<const char*, json>{"auth_login", kAdaLogin},
                    std::pair<const char*, json>{"auth_password", kChange},
                    std::pair<const char*, json>{"auth_register",
                                                 registration_args("ben@example.com",
                                                                   "ben password")}),
    [](const auto& case_info) { return std::string(case_info.param.first); });

// Hashing takes tens of milliseconds: the commands that hash answer from a
// worker thread, never from the thread that dispatched them.
TEST_F(AccountCommands, CommandsThatHashRunOffTheDispatchingThread) {
  // Only the answering thread is checked; whether each command succeeds here does not matter.
  const std::thread::id here = std::this_thread::get_id();
  EXPECT_NE(answer_of("auth_login", kAdaLogin).thread, here);
  EXPECT_NE(answer_of("auth_password", kChange).thread, here);
  EXPECT_NE(answer_of("auth_register", registration_args("ben@example.com", "ben password")).thread,
            here);
  // Commands that do not hash answer on the dispatching thread itself.
  EXPECT_EQ(answer_of("auth_status", json::object()).thread, here);
  EXPECT_EQ(answer_of("auth_logout", json::object()).thread, here);
}

// A picture and three failures are set with nobody signed in; signing out then drops only the
// picture, keeping the throttle count and the workspace folder.
TEST_F(AccountCommands, SigningOutWhileSignedOutOnlyClearsThePicture) {
  with_session([](OwnerSession& session) {
    set_profile_picture(session, "ada@example.com", "data:pic");
    session.failed_attempts = 3;
  });

  ASSERT_EQ(outcome(call("auth_logout")), "null");

  with_session([&](OwnerSession& session) {
    EXPECT_FALSE(session.profile_picture.has_value());
    EXPECT_EQ(session.failed_attempts, 3);
    EXPECT_EQ(session.workspace_dir, data());
  });
}

}  // namespace
}  // namespace orvane
