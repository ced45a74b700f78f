// The backup commands through the dispatcher, as the pages call them, with a
// clock and dialogs the test sets: the sign-in guard, runs and the due rule,
// settings refused as arguments or by range, restore by listed id only, the
// backup after a save, the JSON export and the folder choice.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "backups/backup_records.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::valid_document;

// This is the error text that every backup command answers while no one is signed in; the fixture
// starts signed out.
constexpr const char* kSignInText = "Please sign in to your workspace.";
constexpr std::int64_t kStart = 1'700'000'000;  // the test clock's first reading

// Both dialogs answer what the test set, on the thread that asked.
class ScriptedDialogs final : public Dialogs {
 public:
  using Script = std::function<std::optional<fs::path>()>;

  // The path is captured by value and returned on every call; std::nullopt stands for a cancelled
  // save dialog.
  void answer_save(std::optional<fs::path> path) { set(save_, [path] { return path; }); }
  // This takes a whole script so that a test can act while the picker is open. The last test uses
  // it to sign in another owner mid-pick.
  void answer_folder(Script script) { set(folder_, std::move(script)); }
  std::optional<SaveDialogRequest> last_save_request() const {
    std::lock_guard lock(mutex_);
    return last_request_;
  }

  // The request is recorded before the script runs, so last_save_request shows the latest call's
  // suggestions even when that dialog is cancelled.
  std::optional<fs::path> save_file(const SaveDialogRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      last_request_ = request;
    }
    return run(save_);
  }
  std::optional<fs::path> pick_folder() override { return run(folder_); }

 private:
  // The slots are guarded by the mutex because the test thread sets scripts while a command may
  // run them on the thread that asked.
  void set(Script& slot, Script script) {
    std::lock_guard lock(mutex_);
    slot = std::move(script);
  }
  // The script is copied under the lock and called outside it, so a script that calls back into
  // these dialogs cannot deadlock on the mutex. An unset slot answers std::nullopt, as a cancelled
  // dialog would.
  std::optional<fs::path> run(const Script& slot) {
    Script script;
    {
      std::lock_guard lock(mutex_);
      script = slot;
    }
    return script ? script() : std::nullopt;
  }

  mutable std::mutex mutex_;
  Script save_;
  Script folder_;
  std::optional<SaveDialogRequest> last_request_;
};

using Desktop = testing_support::WindowlessDesktop<testing_support::NoOpener, ScriptedDialogs>;

// The fixture lays out a data folder with two business folders, ada and grace, plus an out folder
// beside the data folder. The dispatcher is built over both the booking and the backup commands.
class BackupCommands : public testing::Test {
 public:
  BackupCommands() {
    fs::create_directories(ada());
    fs::create_directories(grace());
    fs::create_directories(out());
    // The new workspace has no signed-in owner yet, so every command starts out refused for want
    // of a sign-in.
    state_.workspace = std::make_unique<Workspace>(data(), "installation-1");
  }

 protected:
  fs::path data() const { return root_.path() / "workspace"; }
  fs::path ada() const { return data() / "businesses" / "ada"; }
  fs::path grace() const { return data() / "businesses" / "grace"; }
  fs::path out() const { return root_.path() / "out"; }
  // This is the default backup directory for ada, under the data folder. The status answer reports
  // it while no folder is chosen.
  fs::path ada_backups() const { return data() / "backups" / "ada"; }

  void sign_in(const fs::path& folder) {
    auto session = state_.workspace->session.lock();
    ASSERT_TRUE(session.has_value());
    (*session)->signed_in_email = folder.filename().string() + "@example.com";
    (*session)->workspace_dir = folder;
  }
  void sign_out() {
    auto session = state_.workspace->session.lock();
    ASSERT_TRUE(session.has_value());
    (*session)->signed_in_email.reset();
    (*session)->workspace_dir = data();
  }
  // The step may be negative, which sets the test clock back; the clock-set-back test relies on
  // this.
  void advance(std::chrono::seconds step) { desktop_.test_clock().advance(step); }
  ScriptedDialogs& dialogs() { return desktop_.test_dialogs(); }

  Result<json> call(const std::string& name, json args = json::object()) {
    return testing_support::answer_of(dispatcher_, name, std::move(args)).result;
  }
  void save(const json& document) {
    const Result<json> saved = call("save_bookings", {{"data", document}});
    ASSERT_TRUE(saved) << saved.error().text();
  }
  // A failed status counts as zero copies, so an expected count of 0 would not tell a failure from
  // an empty history.
  std::size_t copies() {
    const Result<json> status = call("backup_status");
    return status ? status->at("files").size() : 0;
  }

  TempFolder root_;
  Desktop desktop_;
  // Members are built in declaration order. desktop_ comes before state_, and runtime_ and state_
  // come before dispatcher_, because each later member takes the earlier ones.
  AppState state_{desktop_};
  Runtime runtime_{2, 2};
  Dispatcher dispatcher_{
      testing_support::table_of({booking_commands(state_), backup_commands(state_, runtime_)}),
      runtime_};
};

TEST_F(BackupCommands, EveryCommandAsksForASignInAndTouchesNothing) {
  // The whole root is snapshotted, so the check also covers folder creation outside the business
  // folders. Every command is sent well-formed arguments, which shows that the sign-in guard
  // answers before anything is written.
  const auto before = tree_of(root_.path());
  for (const auto& [name, args] : std::initializer_list<std::pair<const char*, json>>{
           {"backup_status", json::object()},
           {"backup_run", {{"force", true}}},
           {"backup_configure", {{"settings", {{"enabled", true}, {"intervalHours", 24}, {"keep", 30}}}}},
           {"backup_restore", {{"id", "x"}}},
           {"backup_choose_folder", json::object()},
           {"export_backup", {{"data", valid_document()}}}}) {
    EXPECT_EQ(call(name, args).error().text(), kSignInText) << name;
  }
  EXPECT_EQ(tree_of(root_.path()), before);
}

// Trace with the default 24-hour interval: the first save at kStart makes copy 1. An unforced run
// 23 hours later is not due, so the count stays 1. A forced run makes copy 2, with lastBackup =
// kStart + 82800 and nextBackup = lastBackup + 24 h = kStart + 47 * 3600. The directory is still
// the default. Finally, a run without the force key is refused by the argument check.
TEST_F(BackupCommands, RunsFollowTheClockAndAnswerTheStatusInFieldOrder) {
  sign_in(ada());
  save(valid_document());  // the first save of a business backs it up at once
  EXPECT_EQ(copies(), 1u);
  advance(std::chrono::hours(23));
  ASSERT_TRUE(call("backup_run", {{"force", false}}));
  EXPECT_EQ(copies(), 1u);
  const Result<json> forced = call("backup_run", {{"force", true}});
  ASSERT_TRUE(forced) << forced.error().text();
  EXPECT_EQ(forced->at("files").size(), 2u);
  EXPECT_EQ(forced->at("lastBackup"), kStart + 23 * 3600);
  EXPECT_EQ(forced->at("nextBackup"), kStart + 47 * 3600);
  EXPECT_EQ(forced->at("directory"), ada_backups().string());
  EXPECT_EQ(call("backup_run", json::object()).error().text(),
            "invalid args `force` for command `backup_run`: command backup_run missing required "
            "key force");
}

TEST_F(BackupCommands, ASaveBacksUpOnlyWhenDueAndNeverFailsForTheBackup) {
  sign_in(ada());
  save(valid_document());
  // One hour after the first backup, a save is not yet due under the 24-hour default, so no second
  // copy appears.
  advance(std::chrono::hours(1));
  save(valid_document());
  EXPECT_EQ(copies(), 1u);

  // A chosen folder that went away: the save still succeeds; the backup's
  // failure is in the history.
  fs::create_directories(out() / "drive");
  ASSERT_TRUE(call("backup_configure",
                   {{"settings", {{"enabled", true}, {"intervalHours", 1}, {"keep", 7},
                                  {"folder", (out() / "drive").string()}}}}));
  // The chosen folder is removed after it was stored. Once the clock passes the one-hour interval,
  // the next save is due but its backup cannot be written.
  fs::remove_all(out() / "drive");
  advance(std::chrono::hours(2));
  save(valid_document());
  EXPECT_EQ(read_backup_history(ada()).value().last_error,
            "Backup folder is unavailable: No such file or directory");
  // The failed backup must not recreate the vanished folder.
  EXPECT_FALSE(fs::exists(out() / "drive"));
}

TEST_F(BackupCommands, AfterTheClockIsSetBackTheNextBackupIsNeverMoreThanAnIntervalAhead) {
  sign_in(ada());
  save(valid_document());
  // Setting the clock back a year leaves the existing copy dated a year in the future.
  const std::int64_t a_year = 365 * 24 * 3600;
  advance(std::chrono::seconds(-a_year));
  const std::int64_t now = kStart - a_year;

  const Result<json> status = call("backup_status");
  ASSERT_TRUE(status) << status.error().text();
  const json& next = status->at("nextBackup");
  // The next backup must not be reckoned from the future copy, which would put it a year and a day
  // ahead. It may be null or at most one 24-hour interval from the set-back clock.
  EXPECT_TRUE(next.is_null() || next.get<std::int64_t>() <= now + 24 * 3600) << next;

  save(valid_document());  // the copy from the future proves no recent backup
  const Result<json> after = call("backup_status");
  ASSERT_TRUE(after) << after.error().text();
  // The save after the set-back is due, so it writes a second copy. The new times are reckoned
  // from the set-back clock: lastBackup = now and nextBackup = now + 24 h.
  EXPECT_EQ(after->at("files").size(), 2u);
  EXPECT_EQ(after->at("lastBackup"), now);
  EXPECT_EQ(after->at("nextBackup"), now + 24 * 3600);
}

TEST_F(BackupCommands, SettingsAreRefusedAsArgumentsOrByRangeAndKeptUnchanged) {
  sign_in(ada());
  // A keep given as text fails the argument parse, which names the expected type. The range check
  // is never reached.
  const Result<json> wrong_type =
      call("backup_configure", {{"settings", {{"enabled", true}, {"intervalHours", 24}, {"keep", "30"}}}});
  EXPECT_EQ(wrong_type.error().text(),
            "invalid args `settings` for command `backup_configure`: invalid type: string "
            "\"30\", expected u64");
  // A keep of 101 parses but fails the 7 to 100 range check. Neither refusal writes the settings
  // file.
  const Result<json> out_of_range =
      call("backup_configure",
           {{"settings", {{"enabled", true}, {"intervalHours", 24}, {"keep", 101}}}});
  EXPECT_EQ(out_of_range.error().text(),
            "Choose a valid backup frequency and keep 7\u2013100 copies.");
  EXPECT_FALSE(fs::exists(ada() / kBackupSettingsFileName));

  // Settings with enabled false are stored as sent, and the status then reports no next backup at
  // all.
  const Result<json> stored = call("backup_configure",
           {{"settings", {{"enabled", false}, {"intervalHours", 6}, {"keep", 7}, {"folder", nullptr}}}});
  ASSERT_TRUE(stored) << stored.error().text();
  EXPECT_EQ(stored->at("settings"),
            json::parse(R"({"enabled":false,"intervalHours":6,"keep":7,"folder":null})"));
  EXPECT_EQ(stored->at("nextBackup"), nullptr);
}

TEST_F(BackupCommands, AFolderWithANulIsRefusedBeforeAnythingIsStored) {
  sign_in(ada());
  fs::create_directories(out() / "drive");
  const auto before = tree_of(root_.path());
  // The trailing NUL passes the JSON argument parse but cannot be a real path. It is refused with
  // the system's Invalid argument text, nothing in the root changes, and status still reports the
  // default directory.
  const std::string folder = (out() / "drive").string() + '\0';
  const Result<json> refused =
      call("backup_configure",
           {{"settings", {{"enabled", true}, {"intervalHours", 24}, {"keep", 30},
                          {"folder", folder}}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Backup folder is unavailable: Invalid argument");
  EXPECT_EQ(tree_of(root_.path()), before);
  const Result<json> status = call("backup_status");
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->at("directory"), ada_backups().string());
}

// `settings` given as the array of its fields in the record's order (or as
// neither form); "<out>" stands for the test's outside folder.
struct SettingsArrayCase {
  const char* label;
  const char* settings;
  // Holds the expected error text; std::nullopt means the settings must be accepted.
  std::optional<std::string> refused;
};

// Lets gtest print each case by its label.
void PrintTo(const SettingsArrayCase& c, std::ostream* out) { *out << c.label; }

class SettingsAsArray : public BackupCommands,
                        public testing::WithParamInterface<SettingsArrayCase> {};

TEST_P(SettingsAsArray, IsCheckedAndStoredAsTheObjectIs) {
  const SettingsArrayCase& c = GetParam();
  sign_in(ada());
  fs::create_directories(out() / "drive");
  std::string text = c.settings;
  if (const auto at = text.find("<out>"); at != std::string::npos) {
    // Only the first "<out>" is replaced; 5 is the length of "<out>".
    text.replace(at, 5, out().string());
  }
  const json settings = json::parse(text);
  const auto before = tree_of(root_.path());

  const Result<json> answer = call("backup_configure", {{"settings", settings}});

  // A refused form must leave every file under the root unchanged, including any settings file.
  if (c.refused) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), *c.refused);
    EXPECT_EQ(tree_of(root_.path()), before);
    return;
  }
  ASSERT_TRUE(answer) << answer.error().text();
  // An accepted array maps by position onto enabled, intervalHours, keep and folder. Both the
  // answer and the settings file must equal that object form.
  const json as_object = {{"enabled", settings[0]},
                          {"intervalHours", settings[1]},
                          {"keep", settings[2]},
                          {"folder", settings[3]}};
  EXPECT_EQ(answer->at("settings"), as_object);
  EXPECT_EQ(json::parse(read_file(ada() / kBackupSettingsFileName)), as_object);
}

constexpr const char* kSettingsArgumentPrefix =
    "invalid args `settings` for command `backup_configure`: ";

// The cases show the array rules. Exactly four elements are required: three reports "expected
// struct Settings with 4 elements", five reports "expected fewer elements". Swapped fields report
// the first type mismatch, and a negative keep fails as not a u64. A value that is neither an
// array nor an object reports "expected struct Settings".
INSTANTIATE_TEST_SUITE_P(
    Forms, SettingsAsArray,
    testing::Values(
        SettingsArrayCase{"default folder", R"([false, 6, 7, null])", std::nullopt},
        SettingsArrayCase{"chosen folder", R"([true, 1, 100, "<out>/drive"])", std::nullopt},
        SettingsArrayCase{"keep out of range", R"([true, 24, 101, null])",
                          "Choose a valid backup frequency and keep 7\u2013100 copies."},
        SettingsArrayCase{"a NUL in the folder", R"([true, 24, 30, "<out>/drive\u0000"])",
                          "Backup folder is unavailable: Invalid argument"},
        SettingsArrayCase{"empty", "[]",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid length 0, expected struct Settings with 4 elements"},
        SettingsArrayCase{"three fields", R"([true, 24, 30])",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid length 3, expected struct Settings with 4 elements"},
        SettingsArrayCase{"five fields", R"([true, 24, 30, null, null])",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid length 5, expected fewer elements in array"},
        SettingsArrayCase{"fields out of order", R"([24, true, 30, null])",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid type: integer `24`, expected a boolean"},
        SettingsArrayCase{"negative keep", R"([true, 24, -1, null])",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid value: integer `-1`, expected u64"},
        // The whole value of the wrong type reads as a field of one does.
        SettingsArrayCase{"a string", R"("daily")",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid type: string \"daily\", expected struct Settings"},
        SettingsArrayCase{"a number", "24",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid type: integer `24`, expected struct Settings"},
        SettingsArrayCase{"a boolean", "true",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid type: boolean `true`, expected struct Settings"},
        SettingsArrayCase{"null", "null",
                          std::string(kSettingsArgumentPrefix) +
                              "invalid type: null, expected struct Settings"}));

// Setup: grace's first save makes grace's copy. Ada's first save of a changed document makes ada's
// copy. Ada's next save is not due, so ada still lists one copy, which holds the name "Before".
TEST_F(BackupCommands, RestoreTakesOnlyAListedIdOfTheSignedInBusiness) {
  sign_in(grace());
  save(valid_document());
  const std::string graces = call("backup_status")->at("files")[0]["id"];
  sign_in(ada());
  json changed = valid_document();
  changed["clients"][0]["name"] = "Before";
  save(changed);
  const std::string adas = call("backup_status")->at("files")[0]["id"];
  save(valid_document());

  // The refused ids are a path step out, grace's copy reached through a relative path, grace's
  // bare id (which is not in ada's listing) and an empty id. Each gets the same text.
  for (const std::string& id : {std::string("../x"), "../../backups/grace/" + graces, graces,
                                std::string("")}) {
    EXPECT_EQ(call("backup_restore", {{"id", id}}).error().text(),
              "Choose an existing backup from this workspace.")
        << id;
  }
  advance(std::chrono::seconds(5));
  const Result<json> restored = call("backup_restore", {{"id", adas}});
  ASSERT_TRUE(restored) << restored.error().text();
  // A successful restore answers null. The document that load then returns is the one held in
  // ada's copy.
  EXPECT_EQ(*restored, nullptr);
  const Result<json> loaded = call("load_bookings");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->at("clients")[0]["name"], "Before");
  EXPECT_EQ(copies(), 2u);  // the recovery copy
}

TEST_F(BackupCommands, ExportWritesThePageDocumentOutsideTheDataFolderOnly) {
  sign_in(ada());
  const json document = valid_document();

  // A path inside the signed-in business folder is refused, and no file is created there.
  dialogs().answer_save(ada() / "inside.json");
  EXPECT_EQ(call("export_backup", {{"data", document}}).error().text(),
            "Save the backup outside the app's workspace directory.");
  EXPECT_FALSE(fs::exists(ada() / "inside.json"));
  const std::optional<SaveDialogRequest> request = dialogs().last_save_request();
  ASSERT_TRUE(request);
  // The dialog request carries the suggested file name and a JSON-only filter.
  EXPECT_EQ(request->suggested_name, "orvane-backup.json");
  EXPECT_EQ(request->filter_name, "JSON backup");
  EXPECT_EQ(request->extensions, std::vector<std::string>{"json"});

  // A name outside the data folder with a .txt extension is accepted; the filter only suggests the
  // extension. The file holds the document indented by two spaces.
  dialogs().answer_save(out() / "bookings.txt");
  ASSERT_EQ(call("export_backup", {{"data", document}}), json(true));
  EXPECT_EQ(read_file(out() / "bookings.txt"), document.dump(2));

  // A cancelled dialog answers false rather than an error.
  dialogs().answer_save(std::nullopt);
  EXPECT_EQ(call("export_backup", {{"data", document}}), json(false));
  // A document that fails the booking check is refused with the booking data text.
  EXPECT_EQ(call("export_backup", {{"data", json::object()}}).error().text(),
            "Invalid booking data");
}

TEST_F(BackupCommands, TheChosenFolderIsStoredOnlyWhenPickedOutsideTheDataFolder) {
  sign_in(ada());
  // Cancelling the picker answers the current settings, with a null folder, and writes no settings
  // file.
  dialogs().answer_folder([] { return std::nullopt; });
  const Result<json> cancelled = call("backup_choose_folder");
  ASSERT_TRUE(cancelled) << cancelled.error().text();
  EXPECT_EQ(cancelled->at("settings")["folder"], nullptr);
  EXPECT_FALSE(fs::exists(ada() / kBackupSettingsFileName));

  // grace's folder lies inside the data folder, so it is refused and again no settings file is
  // written.
  dialogs().answer_folder([this] { return std::optional(grace()); });
  EXPECT_EQ(call("backup_choose_folder").error().text(),
            "Choose a backup folder outside the application data directory.");
  EXPECT_FALSE(fs::exists(ada() / kBackupSettingsFileName));

  dialogs().answer_folder([this] { return std::optional(out()); });
  const Result<json> chosen = call("backup_choose_folder");
  ASSERT_TRUE(chosen) << chosen.error().text();
  // With no settings stored before, the answer shows enabled, 24 hours and 30 copies next to the
  // picked folder. A business subfolder under "Orvane Bookings Backups" is created in the picked
  // folder.
  EXPECT_EQ(chosen->at("settings"),
            json({{"enabled", true}, {"intervalHours", 24}, {"keep", 30}, {"folder", out().string()}}));
  EXPECT_TRUE(fs::is_directory(out() / "Orvane Bookings Backups" / "ada"));

  // Another owner signed in while the picker was open.
  dialogs().answer_folder([this] {
    sign_in(grace());
    return std::optional(out());
  });
  EXPECT_EQ(call("backup_choose_folder").error().text(), "The signed-in workspace changed.");
  EXPECT_FALSE(fs::exists(grace() / kBackupSettingsFileName));
}

}  // namespace
}  // namespace orvane
