// A page's calls through the dispatcher: each a command name (one of the
// table's, or any text), the calling window and a JSON arguments text read by
// the call reader, on a workspace signed in on a scratch folder. The outside
// world is fake: dialogs are cancelled, the browser opens nothing, the portal
// and the update server refuse at once, the Google sign-in gives up at once
// and an install writes to a scratch file instead of the program. Every call
// must be answered, within the time a page waits, by a value or an error
// text; no command may end by throwing.
//
// Input: per call, from the end the command (a table row, or with 0 to 15 the
// name text that follows) and the window; from the front the name text and
// the arguments text (libFuzzer's string form: "\\" ends one). A text given
// as "bytes" arrives as a dense byte argument of its bytes.
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "app/setup.h"
#include "auth/account.h"
#include "auth/business_profile.h"
#include "auth/business_workspaces.h"
#include "auth/owner_session.h"
#include "backups/backup_runs.h"
#include "db/database.h"
#include "db/document_store.h"
#include "core/app/command_harness.h"
#include "core/app/fake_desktop.h"
#include "core/auth/known_accounts.h"
#include "fuzz/scratch_folder.h"
#include "google/callback_listener.h"
#include "text/call_json.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::fuzzing::broken;

constexpr const char* kOwnerEmail = "owner@example.com";
// The one backup every input finds, under a name an input can give.
constexpr const char* kKnownBackupName =
    "orvane-auto-1773100000-0f8fad5b-d9cb-469f-a165-708677289501.json";
constexpr int kMostCallsPerInput = 4;
// Longer than any command takes with every outside service refusing at once.
constexpr auto kAnswerPatience = std::chrono::seconds(20);

// Noon on a fixed day; the monotonic time moves a minute at each reading, so
// that waits on the app's clock (the launch hand-over, a sign-in lock-out)
// end at once.
class SteppingClock final : public orvane::Clock {
 public:
  std::chrono::system_clock::time_point wall_now() const override {
    return std::chrono::sys_days(std::chrono::year(2026) / 3 / 10) + std::chrono::hours(12);
  }
  std::chrono::steady_clock::time_point monotonic_now() const override {
    std::lock_guard lock(mutex_);
    now_ += std::chrono::minutes(1);
    return now_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::chrono::steady_clock::time_point now_{std::chrono::hours(24 * 365 * 40)};
};

// The two windows of the program as recorded fakes, and a main thread that
// runs posted work while the target waits for an answer.
class ScratchDesktop final : public orvane::DesktopApp {
 public:
  ScratchDesktop() {
    for (const char* label : {"main", "splash"}) {
      windows_.push_back(std::make_unique<orvane::testing_support::RecordingWindow>(label, label, recorder_));
    }
  }

  orvane::DesktopWindow* window(std::string_view label) override {
    for (const auto& window : windows_) {
      if (window->label() == label && !window->flags().closed) return window.get();
    }
    return nullptr;
  }
  void run_on_main_thread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
    posted_changed_.notify_all();
  }
  orvane::Dialogs& dialogs() override { return dialogs_; }
  orvane::Opener& opener() override { return opener_; }
  const orvane::Clock& clock() const override { return clock_; }

  // Runs posted work until `answer` is ready; false after the patience.
  template <class T>
  bool serve_until(const std::future<T>& answer) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerPatience;
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        posted_changed_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !posted_.empty(); });
        if (posted_.empty()) continue;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
    }
    return true;
  }

 private:
  orvane::testing_support::WindowRecorder recorder_;
  std::vector<std::unique_ptr<orvane::testing_support::RecordingWindow>> windows_;
  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<std::function<void()>> posted_;
  orvane::testing_support::CancelledDialogs dialogs_;
  orvane::testing_support::NoOpener opener_;
  SteppingClock clock_;
};

// The scratch data folder as set up once, with one local owner; every input
// starts from a copy of it.
struct ScratchInstallation {
  orvane::fuzzing::ScratchFolder scratch{"dispatcher"};
  fs::path pristine = scratch.path() / "pristine";
  fs::path roaming = scratch.path() / "roaming";
  fs::path outside = scratch.path() / "outside";  // where chosen backup folders lie
  fs::path installed = scratch.path() / "installed-program";
  fs::path data;
  fs::path business;
  std::string installation_id;

  ScratchInstallation() {
    // Reset deletes the legacy files of these folders: they must be the scratch's.
    ::setenv("APPDATA", (scratch.path() / "legacy").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    orvane::Result<std::unique_ptr<orvane::Workspace>> set_up = orvane::setup_workspace(roaming, {});
    if (!set_up) broken("the scratch workspace was not set up: " + set_up.error().text());
    data = (*set_up)->data_dir;
    installation_id = (*set_up)->installation_id;
    business = orvane::business_folder(data, kOwnerEmail);
    const orvane::Account owner{kOwnerEmail, orvane::testing_support::kKnownSalt,
                                orvane::testing_support::kKnownHash};
    const orvane::Registration profile{{"Owner", "Studio A", "Salon", "0771234567"}, kOwnerEmail,
                                       1'700'000'000};
    if (!orvane::create_business_workspace(data.parent_path(), business, owner, profile)) {
      broken("the scratch business was not created");
    }
    make_known_backup();
    fs::create_directories(outside);
    fs::copy(roaming, pristine, fs::copy_options::recursive);
  }

  // A backup names itself with a random UUID, which no input could guess: the
  // one made here is renamed to kKnownBackupName.
  void make_known_backup() const {
    const json document = {{"settings", {{"business", "Studio A"}, {"hours", json::array()}}},
                           {"staff", {{{"id", "s1"}, {"name", "Owner"}, {"role", "Owner"}}}},
                           {"services", json::array()},
                           {"clients", json::array()},
                           {"appointments", json::array()}};
    if (!orvane::save_document(business / orvane::kDatabaseFileName, document)) {
      broken("the backed-up document was not stored");
    }
    orvane::Result<orvane::BackupStatus> made = orvane::create_backup(data, business, true, 1'773'100'000);
    if (!made || made->files.size() != 1) broken("the known backup was not made");
    const fs::path folder(made->directory);
    fs::rename(folder / made->files.front().id, folder / kKnownBackupName);
  }

  void restore() const {
    std::error_code ignored;
    fs::remove_all(roaming, ignored);
    fs::remove_all(scratch.path() / "legacy", ignored);
    fs::remove(installed, ignored);
    fs::remove_all(outside, ignored);
    fs::create_directories(outside);
    fs::copy(pristine, roaming, fs::copy_options::recursive);
  }

  // A fresh workspace of the copy, signed in as the owner.
  std::unique_ptr<orvane::Workspace> signed_in() const {
    auto workspace = std::make_unique<orvane::Workspace>(data, installation_id);
    orvane::Result<orvane::SessionGuard> session = orvane::lock_state(*workspace);
    if (!session) broken("a fresh session is locked");
    orvane::open_workspace(**session, business, kOwnerEmail, false);
    return workspace;
  }
};

const ScratchInstallation& installation() {
  static const ScratchInstallation made;
  return made;
}

// Google's redirect on a port of this machine, given up after a moment.
orvane::GoogleSignInSettings quick_google_settings() {
  orvane::GoogleSignInSettings settings;
  settings.redirect_uri = "http://127.0.0.1:47613/callback";
  settings.wait = orvane::wait_limits(std::chrono::milliseconds(1), std::chrono::milliseconds(1));
  return settings;
}

const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = [] {
    ScratchDesktop desktop;
    orvane::AppState state(desktop);
    orvane::Runtime runtime(1, 1);
    std::vector<std::string> found;
    for (const orvane::CommandSpec& spec : orvane::standard_command_table(state, runtime).value().specs()) {
      found.push_back(spec.name);
    }
    return found;
  }();
  return names;
}

// A chosen backup folder stays inside the scratch: an absolute path is taken
// below its "outside" folder, and one that climbs is that folder itself.
void keep_backup_folder_in_scratch(json& args) {
  if (!args.is_object() || !args.contains("settings")) return;
  json& settings = args["settings"];
  json* folder = nullptr;
  if (settings.is_object() && settings.contains("folder")) folder = &settings["folder"];
  if (settings.is_array() && settings.size() > 3) folder = &settings[3];
  if (folder == nullptr || !folder->is_string()) return;
  const fs::path chosen(folder->get<std::string>());
  if (!chosen.is_absolute()) return;
  bool climbs = false;
  for (const fs::path& part : chosen) climbs = climbs || part == "..";
  const fs::path& outside = installation().outside;
  *folder = (climbs ? outside : outside / chosen.relative_path()).string();
}

struct Call {
  std::string name;
  std::string window;
  json args;
};

std::optional<Call> next_call(FuzzedDataProvider& input) {
  const auto selector = input.ConsumeIntegral<std::uint8_t>();
  const auto window = input.ConsumeIntegral<std::uint8_t>();
  Call call;
  const std::string name_text = input.ConsumeRandomLengthString(64);
  const std::vector<std::string>& names = command_names();
  call.name = selector < 16 ? name_text : names[selector % names.size()];
  call.window = window % 4 == 2 ? "splash" : window % 4 == 3 ? name_text : "main";
  const orvane::Result<json> parsed =
      orvane::parse_call_json("{\"args\":" + input.ConsumeRandomLengthString(1 << 16) + "}");
  if (!parsed) return std::nullopt;  // the desktop layer answers the reader's text
  call.args = (*parsed)["args"];
  // A text given as "bytes" stands for a file that a desktop layer carried
  // densely beside the call's text (text/call_json.h), as pages send files.
  if (call.args.is_object() && call.args.contains("bytes") && call.args["bytes"].is_string()) {
    const std::string text = call.args["bytes"].get<std::string>();
    call.args.erase("bytes");
    orvane::attach_dense_bytes(call.args, "bytes", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  if (call.name == "backup_configure") keep_backup_folder_in_scratch(call.args);
  return call;
}

void check_answer(const Call& call, const orvane::CommandAnswer& answer) {
  if (answer) {
    if (answer->value().is_discarded()) broken(call.name + " answered text that is not JSON");
    return;
  }
  if (answer.error().text().empty()) broken(call.name + " answered an empty error");
  if (answer.error().text().starts_with("Unexpected error")) {
    broken(call.name + " threw: " + answer.error().text());
  }
}

// The program around one input: state, runtime and dispatcher, torn down in
// the order the run procedure uses (the runtime drains before the state goes).
struct Program {
  ScratchDesktop desktop;
  orvane::AppState state{desktop, orvane::testing_support::refusing_portal(),
                         orvane::UpdaterSeams{.public_key = std::nullopt,
                                              .install_to = installation().installed}};
  orvane::Runtime runtime{2, 2};
  orvane::Dispatcher dispatcher{
      orvane::standard_command_table(state, runtime, quick_google_settings()).value(), runtime};

  Program() { state.workspace = installation().signed_in(); }

  void run(const Call& call) {
    auto answer = std::make_shared<std::promise<orvane::CommandAnswer>>();
    std::future<orvane::CommandAnswer> answered = answer->get_future();
    dispatcher.dispatch_or_reject(orvane::Invocation{
        call.name, call.args, call.window,
        [answer](orvane::CommandAnswer given) { answer->set_value(std::move(given)); }});
    if (!desktop.serve_until(answered)) broken(call.name + " gave no answer in time");
    check_answer(call, answered.get());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  installation().restore();
  FuzzedDataProvider input(data, size);
  Program program;
  for (int i = 0; i < kMostCallsPerInput && input.remaining_bytes() > 0; ++i) {
    if (std::optional<Call> call = next_call(input)) program.run(*call);
  }
  orvane::fuzzing::check_stored_files(installation().roaming);
  orvane::fuzzing::check_stored_files(installation().outside);
  return 0;
}
