// updater_action through the dispatcher against the fake HTTPS update
// server, with a minisign key made at test time: the status record after
// each step, the progress figure, the order and busy rules, the refused
// packages that leave nothing stored, and the install into a scratch file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "core/app/command_harness.h"
#include "core/updater/signing_fixture.h"
#include "support/fake_portal.h"
#include "text/base64.h"
#include "updater/self_check.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Bytes;
using testing_support::bytes_of;
using testing_support::FakePortal;
using testing_support::ScriptedReply;
using testing_support::SigningFolder;
using namespace std::chrono_literals;

// The fake server is scripted at this path to answer the update check; announce() and
// announce_nothing() script it, and the tests treat a release at or below 1.0.0 as current.
constexpr const char* kCheckPath = "/api/software/updates/booking/stable/linux/x86_64/1.0.0";
constexpr const char* kPackagePath = "/downloads/orvane-bookings-1.1.0";
// How long the install test waits to confirm that the install has not answered yet, since a real
// install would be followed by a restart.
constexpr auto kUnanswered = 500ms;
// How soon closing the program must stop an update transfer.
constexpr auto kStopBound = 2s;

// On failure the expectation fails and a null pointer comes back, so the fixture's later use of
// server_ does not start at all.
std::unique_ptr<FakePortal> started_server() {
  auto server = FakePortal::start();
  EXPECT_TRUE(server.has_value()) << server.error().text();
  return server ? std::move(*server) : nullptr;
}

// Builds a whole status record for comparison. percent is a double, but nlohmann's == compares
// numbers by value, so 100.0 equals an integer 100; the tests check is_number_integer separately
// where the type matters.
json record(const char* phase, json version, double percent, const char* notes, std::string message) {
  return {{"availableVersion", std::move(version)}, {"message", std::move(message)}, {"notes", notes},
          {"percent", percent}, {"phase", phase}};
}

// Member order matters: keys_ and server_ must exist before state_ takes their seams, and
// dispatcher_ is built last from state_ and runtime_. package_ is what announce() signs and
// serve() sends, so a test that replaces it must do so before announcing.
class UpdaterAction : public testing::Test {
 protected:
  // The updater commands read and lock the workspace's status record, so a workspace must exist
  // before the first action.
  UpdaterAction() { state_.workspace = std::make_unique<Workspace>(); }

  // Creates the install folder so an install has somewhere to write, and trusts only
  // keys_.trusted; packages signed by keys_.stranger are refused against this key.
  UpdaterSeams seams() {
    fs::create_directories(install_folder());
    return {.public_key = keys_.trusted->public_key_base64(), .install_to = install_folder() / "orvane-bookings"};
  }
  fs::path install_folder() const { return keys_.path() / "installed"; }
  fs::path installed_file() const { return install_folder() / "orvane-bookings"; }

  // Runs one action through the dispatcher and waits for its answer, so the call blocks for as
  // long as the action runs.
  Result<json> act(const std::string& action) {
    return testing_support::answer_of(dispatcher_, "updater_action", {{"action", action}}).result;
  }
  // Expects the status action to succeed; it is polled by shows() and read after every step.
  json status() { return act("status").value(); }

  // Starts `action` (on `dispatcher`, the fixture's by default) and answers
  // its future answer.
  std::future<Result<json>> start(const std::string& action) { return start_on(dispatcher_, action); }
  // Static so a test can dispatch on a dispatcher other than the fixture's, as the closing-runtime
  // test does. The promise is held by a shared_ptr because the callback is copied into the
  // invocation and may run on another thread after this function returns.
  static std::future<Result<json>> start_on(Dispatcher& dispatcher, const std::string& action) {
    auto promise = std::make_shared<std::promise<Result<json>>>();
    std::future<Result<json>> answer = promise->get_future();
    dispatcher.dispatch_command(Invocation{"updater_action", {{"action", action}}, "main",
                                           [promise](const Result<JsonAnswer>& result) {
                                             promise->set_value(testing_support::value_of(result));
                                           }});
    return answer;
  }

  // Waits until the record shows `phase` (and `percent`, when given).
  bool shows(const char* phase, std::optional<double> percent = std::nullopt) {
    // Polls every 5 ms until kPatience runs out; percent is compared as JSON, so 50 and 50.0 both
    // match.
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      const json now = status();
      if (now["phase"] == phase && (!percent || now["percent"] == *percent)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Announces `version`, its package signed by `keys` as the release of
  // `signed_as` (the version itself when empty).
  void announce(const std::string& version, const std::string& notes, const testing_support::MinisignKeys& keys,
                const std::string& signed_as = "") {
    // The signature covers the current package_ and the version it is signed as, so signing as
    // "1.0.1" while announcing "1.1.0" yields a package the download refuses.
    const std::string signature =
        SigningFolder::released_by(keys, package_, signed_as.empty() ? version : signed_as);
    // The url points back at the same fake server's package path, so serve() decides what the
    // download receives.
    const json release = {{"version", version},
                          {"notes", notes},
                          {"url", std::string(kPortalBaseUrl) + kPackagePath},
                          {"signature", base64_standard(signature)}};
    ScriptedReply reply;
    reply.body = release.dump();
    server_->script(kCheckPath, reply);
  }
  // A 204 reply means no release is offered, which the check reports as "current".
  void announce_nothing() {
    ScriptedReply reply;
    reply.status = 204;
    server_->script(kCheckPath, reply);
  }
  // Takes the reply by value so a caller can set stalls, chunking or a declared length first; only
  // the body and content type are filled in here.
  void serve(const Bytes& package, ScriptedReply reply = {}) {
    reply.body.assign(package.begin(), package.end());
    reply.content_type = "application/octet-stream";
    server_->script(kPackagePath, std::move(reply));
  }
  void expect_halfway(bool announces_length, double halfway);
  // Answers the package path with a bare status and a "{}" body, for downloads that must fail on
  // the status alone.
  void serve_status(int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = "{}";
    server_->script(kPackagePath, reply);
  }

  SigningFolder keys_;
  std::unique_ptr<FakePortal> server_ = started_server();
  Bytes package_ = testing_support::program_for_this_processor();
  testing_support::ClockOnlyDesktop desktop_;
  AppState state_{desktop_, server_->seams(), seams()};
  Runtime runtime_{3, 1};
  Dispatcher dispatcher_{testing_support::table_of({updater_commands(state_, runtime_)}), runtime_};
};

// Action names are matched exactly: a different case, an unknown word, an empty text and a
// trailing space all get the same refusal.
TEST_F(UpdaterAction, StartsIdleAndAnswersUnknownActionsWithOneText) {
  EXPECT_EQ(status(), record("idle", nullptr, 0, "", "Ready to check for updates."));
  EXPECT_TRUE(status()["percent"].is_number_integer());
  for (const char* action : {"Check", "update", "", "status "}) {
    EXPECT_EQ(act(action).error().text(), "Invalid updater action.") << action;
  }
}

// Releases 0.9.0 and 1.0.0 both give "current"; only 1.1.0 is offered. Notes pass through
// unchanged, markup included, and empty notes stay an empty text.
TEST_F(UpdaterAction, ACheckOffersOnlyANewerReleaseAndPassesItsNotesOnAsText) {
  announce_nothing();
  EXPECT_EQ(act("check").value(), record("current", nullptr, 0, "", "Orvane Bookings is up to date."));

  announce("0.9.0", "older", *keys_.trusted);
  EXPECT_EQ(act("check").value()["phase"], "current");
  announce("1.0.0", "the same", *keys_.trusted);
  EXPECT_EQ(act("check").value()["phase"], "current");

  announce("1.1.0", "<b>Faster</b> calendar & <script>x()</script>", *keys_.trusted);
  EXPECT_EQ(act("check").value(), record("available", "1.1.0", 0, "<b>Faster</b> calendar & <script>x()</script>",
                                         "Version 1.1.0 is available."));
  announce("1.1.0", "", *keys_.trusted);
  EXPECT_EQ(act("check").value(), record("available", "1.1.0", 0, "", "Version 1.1.0 is available."));
}

// A check that fails still reports availableVersion and notes from the earlier successful check,
// and that held release can still be downloaded.
TEST_F(UpdaterAction, ACheckThatFailsIsReportedInTheRecordAndKeepsTheEarlierRelease) {
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  ScriptedReply broken;
  broken.body = R"({"version":"one point one"})";
  server_->script(kCheckPath, broken);

  EXPECT_EQ(act("check").value(),
            record("error", "1.1.0", 0, "Faster calendar",
                   "Unable to check for updates: The update server's reply is not a valid release "
                   "description: \"version\" is not a version."));
  ScriptedReply missing;
  missing.status = 404;
  server_->script(kCheckPath, missing);
  EXPECT_EQ(act("check").value()["message"],
            "Unable to check for updates: The update server answered with status: 404 Not Found");

  serve(package_);
  EXPECT_EQ(act("download").value()["phase"], "ready");  // the earlier release is still held
}

// Serves half of a ten-byte package and holds the rest back: status shows
// the figure reached while the download waits, and the other actions are
// turned away. Stopping the server lets the download go (it then fails).
void UpdaterAction::expect_halfway(bool announces_length, double halfway) {
  // Ten bytes so that stalling mid-body leaves a known share delivered; the package must be set
  // before announce() signs it.
  package_ = bytes_of("0123456789");
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  ScriptedReply halves;
  halves.stall_mid_body = 60s;
  // Chunked transfer sends no length, so no percentage can be worked out and the figure stays 0;
  // with a length it reaches 50.
  halves.chunked = !announces_length;
  serve(package_, halves);

  std::future<Result<json>> download = start("download");
  ASSERT_TRUE(shows("downloading", halfway)) << status().dump();
  EXPECT_EQ(status()["message"], "Downloading update…");
  // The busy refusal comes before the action name is judged: even an unknown action gets the busy
  // text while the download runs.
  EXPECT_EQ(act("check").error().text(), "An update operation is already running.");
  EXPECT_EQ(act("no such action").error().text(), "An update operation is already running.");

  // Stopping the server ends the stalled transfer so the download answers with a failure, and the
  // record keeps the figure reached.
  server_->stop();
  ASSERT_EQ(download.wait_for(testing_support::kPatience), std::future_status::ready);
  EXPECT_FALSE(download.get().has_value());
  EXPECT_EQ(status()["percent"], halfway);
}

TEST_F(UpdaterAction, DownloadProgressFollowsTheAnnouncedLength) { expect_halfway(true, 50); }

TEST_F(UpdaterAction, DownloadProgressStaysAtZeroWithoutAnAnnouncedLength) { expect_halfway(false, 0); }

TEST_F(UpdaterAction, ACompleteDownloadIsReadyAtOneHundredPercent) {
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  serve(package_);

  const json ready = act("download").value();

  EXPECT_EQ(ready, record("ready", "1.1.0", 100, "Faster calendar", "Update downloaded. Ready to install."));
  EXPECT_TRUE(ready["percent"].is_number_integer());
}

// The reply declares 8 bytes but sends 3, so the transfer ends short of its length.
TEST_F(UpdaterAction, APackageCutShortKeepsTheLastFigureAndStoresNothing) {
  package_ = bytes_of("abc");
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  ScriptedReply cut_short;
  cut_short.declared_length = 8;
  serve(package_, cut_short);

  const Result<json> download = act("download");

  ASSERT_FALSE(download.has_value());
  EXPECT_TRUE(download.error().text().starts_with("The update package could not be downloaded: "))
      << download.error().text();
  const json after = status();
  EXPECT_EQ(after["phase"], "error");
  EXPECT_EQ(after["message"], "Download failed: " + download.error().text());
  // Only this fractional figure is stored as a float; whole figures such as 0 and 100 are
  // integers.
  EXPECT_EQ(after["percent"], 38.0);  // 3 of 8 is 37.5, rounded away from zero
  EXPECT_TRUE(after["percent"].is_number_float());
  EXPECT_EQ(act("install").error().text(), "Download an update first.");
}

TEST_F(UpdaterAction, RefusedPackagesLeaveNothingToInstall) {
  Bytes tampered = package_;
  // Flipping the lowest bit of the last byte keeps the length but breaks the signature.
  tampered.back() ^= 0x01;
  struct Case {
    const char* what;
    const testing_support::MinisignKeys* signer;
    Bytes served;
    int status;
    std::string text;
    std::string signed_as = "";
  };
  // A 302 is not followed: it fails on its status like a 404. Each case re-announces and re-checks
  // first, so every download starts from a held release.
  const std::vector<Case> cases = {
      {"tampered", &*keys_.trusted, tampered, 200, "The update package does not match its signature."},
      {"wrong key", &*keys_.stranger, package_, 200, "The update package is signed with a key that is not trusted."},
      {"missing", &*keys_.trusted, package_, 404, "Download request failed with status: 404 Not Found"},
      {"redirected", &*keys_.trusted, package_, 302, "Download request failed with status: 302 Found"},
      {"an older release", &*keys_.trusted, package_, 200,
       "The update package's signature is not for version 1.1.0.", "1.0.1"},
  };
  for (const Case& c : cases) {
    announce("1.1.0", "Faster calendar", *c.signer, c.signed_as);
    ASSERT_TRUE(act("check").has_value());
    if (c.status == 200) serve(c.served); else serve_status(c.status);

    const Result<json> download = act("download");
    ASSERT_FALSE(download.has_value()) << c.what;
    EXPECT_EQ(download.error().text(), c.text) << c.what;
    EXPECT_EQ(status()["message"], "Download failed: " + c.text) << c.what;
    EXPECT_EQ(act("install").error().text(), "Download an update first.") << c.what;
  }
  EXPECT_FALSE(fs::exists(installed_file()));
}

// Closing the program ends the runtime, which stops a download it runs
// rather than waiting out the transfer: the download answers why, within the
// bound, and nothing of the package is kept.
TEST_F(UpdaterAction, TheRuntimeEndingStopsARunningDownloadAndKeepsNothing) {
  package_ = bytes_of("0123456789");
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  ScriptedReply trickle;
  trickle.stall_mid_body = 60s;
  serve(package_, trickle);
  // A runtime of the test's own, so it can be ended while the fixture's runtime keeps answering
  // status.
  auto closing = std::make_unique<Runtime>(2, 1);
  std::future<Result<json>> download;
  {
    // The dispatcher is destroyed when this scope ends, yet the download goes on in the runtime,
    // as the wait for 50 below shows.
    Dispatcher dispatcher{testing_support::table_of({updater_commands(state_, *closing)}), *closing};
    download = start_on(dispatcher, "download");
  }
  ASSERT_TRUE(shows("downloading", 50)) << status().dump();

  const auto stopping = std::chrono::steady_clock::now();
  // Destroying the runtime must stop the stalled transfer itself; waiting out the 60 s stall would
  // break kStopBound.
  closing.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, kStopBound);

  // A zero wait: the answer must already be settled by the time the runtime's destruction returns.
  ASSERT_EQ(download.wait_for(0s), std::future_status::ready);
  const Result<json> answer = download.get();
  const std::string stopped = "The transfer was stopped because the program is closing.";
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), stopped);
  EXPECT_EQ(status()["message"], "Download failed: " + stopped);
  EXPECT_EQ(act("install").error().text(), "Download an update first.");
  EXPECT_FALSE(fs::exists(installed_file()));
}

// Download needs a held release and install needs a held package; a check that finds nothing
// leaves nothing to download.
TEST_F(UpdaterAction, TheOrderRulesRestOnWhatIsHeld) {
  EXPECT_EQ(act("download").error().text(), "Check for an available update first.");
  EXPECT_EQ(act("install").error().text(), "Download an update first.");
  announce_nothing();
  ASSERT_TRUE(act("check").has_value());
  EXPECT_EQ(act("download").error().text(), "Check for an available update first.");

  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  EXPECT_EQ(act("install").error().text(), "Download an update first.");
  serve(package_);
  ASSERT_TRUE(act("download").has_value());
  // The new check drops the downloaded package, so install is refused again, yet the record keeps
  // its percent of 100.
  ASSERT_TRUE(act("check").has_value());  // a new check lets the package go
  EXPECT_EQ(act("install").error().text(), "Download an update first.");
  EXPECT_EQ(status()["percent"], 100);
}

TEST_F(UpdaterAction, AStalledCheckShowsCheckingAndTurnsOtherActionsAway) {
  ScriptedReply stalled;
  stalled.status = 204;
  // The server stalls before sending any headers, so the check stays in "checking" until the
  // server stops.
  stalled.stall_before_head = 60s;
  server_->script(kCheckPath, stalled);

  std::future<Result<json>> check = start("check");
  ASSERT_TRUE(shows("checking"));
  EXPECT_EQ(status()["message"], "Checking for updates…");
  for (const char* action : {"check", "download", "install", "other"}) {
    EXPECT_EQ(act(action).error().text(), "An update operation is already running.") << action;
  }
  // Ending the stall makes the check answer; its failure comes back as a successful answer whose
  // record has phase "error".
  server_->stop();
  ASSERT_EQ(check.wait_for(testing_support::kPatience), std::future_status::ready);
  EXPECT_EQ(check.get().value()["phase"], "error");
}

TEST_F(UpdaterAction, InstallWritesTheCheckedPackageAndHoldsOnAsARestartWould) {
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  serve(package_);
  ASSERT_TRUE(act("download").has_value());

  std::future<Result<json>> install = start("install");

  // The rename puts the file in place whole once the package's check passed,
  // which under a sanitizer and a busy machine takes a while.
  const auto deadline = std::chrono::steady_clock::now() + testing_support::kPatience;
  while (!fs::exists(installed_file()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // Once the file is in place the install keeps its answer back, as it would while the program
  // restarts, and the record stays "installing".
  EXPECT_EQ(install.wait_for(kUnanswered), std::future_status::timeout);
  std::ifstream written(installed_file(), std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(written), {}), package_);
  EXPECT_EQ(status(), record("installing", "1.1.0", 100, "Faster calendar", "Installing update and restarting…"));
  EXPECT_EQ(act("check").error().text(), "An update operation is already running.");
}

// The record goes back to what it was before the install, whatever that
// was: "ready", or the failure of a later check that kept the package.
TEST_F(UpdaterAction, AFailedInstallAnswersItsTextAndLetsTheNextActionRun) {
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  serve(package_);
  ASSERT_TRUE(act("download").has_value());
  // Removing the install folder makes the install fail when it opens the folder, leaving the held
  // package untouched.
  fs::remove_all(install_folder());

  const Result<json> install = act("install");

  ASSERT_FALSE(install.has_value());
  EXPECT_TRUE(install.error().text().starts_with("Cannot open the program's folder: "))
      << install.error().text();
  EXPECT_EQ(status(), record("ready", "1.1.0", 100, "Faster calendar", "Update downloaded. Ready to install."));

  // A 503 check fails but keeps the package; install stays refused, and the record stays the
  // check's failure rather than going back to "ready".
  ScriptedReply unavailable;
  unavailable.status = 503;
  server_->script(kCheckPath, unavailable);
  const json check_failed = act("check").value();
  ASSERT_EQ(check_failed["phase"], "error");
  EXPECT_FALSE(act("install").has_value());
  EXPECT_EQ(status(), check_failed);

  // A fresh successful check offers the release again, so the failed install has left the updater
  // usable.
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  EXPECT_EQ(act("check").value()["phase"], "available");
}

// A package that cannot start here is refused by the install: the reply
// says why, the record is back as it was before the install, and nothing is
// written.
TEST_F(UpdaterAction, AnInstallOfAPackageThatCannotStartAnswersWhyAndWritesNothing) {
  package_ = testing_support::stand_in_program(testing_support::StandIn::exits_1);
  announce("1.1.0", "Faster calendar", *keys_.trusted);
  ASSERT_TRUE(act("check").has_value());
  serve(package_);
  ASSERT_TRUE(act("download").has_value());

  std::future<Result<json>> install = start("install");

  ASSERT_EQ(install.wait_for(testing_support::kPatience), std::future_status::ready);
  const Result<json> refused = install.get();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), std::string(kCannotStartPrefix) + "it ended with status 1.");
  EXPECT_EQ(status(), record("ready", "1.1.0", 100, "Faster calendar", "Update downloaded. Ready to install."));
  // The install folder was made empty by seams(), so an empty folder shows nothing was written,
  // not even a temporary file.
  EXPECT_TRUE(fs::is_empty(install_folder()));
  EXPECT_EQ(act("check").value()["phase"], "available");
}

TEST_F(UpdaterAction, APoisonedRecordAnswersTheLockText) {
  // The exception leaves the scope while the guard holds the lock, poisoning the status record for
  // the actions below.
  try {
    auto guard = state_.workspace->updater_status->lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(act("status").error().text(), "Application state lock failed.");
  EXPECT_EQ(act("check").error().text(), "Application state lock failed.");
  // Download answers with the order rule rather than the lock text, so it judges whether a release
  // is held before it locks the record.
  EXPECT_EQ(act("download").error().text(), "Check for an available update first.");
}

}  // namespace
}  // namespace orvane
