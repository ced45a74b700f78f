// Making, listing and rotating backups with the time given by the test: the
// due rule, what counts as a backup, rotation that never deletes another
// business's or a damaged file, the history after failures, and a chosen
// folder that is not there.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backups/backup_files.h"
#include "backups/backup_runs.h"
#include "core/backups/backup_fixture.h"
#include "db/database.h"
#include "db/document_store.h"
#include "files/path_text.h"
#include "support/ordinary_user_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::backup_text;
using testing_support::BackupFolders;
using testing_support::BackupRuns;
using testing_support::kDay;
using testing_support::kNow;
using testing_support::read_file;
using testing_support::valid_document;

// The age of the single placed copy relative to kNow, and whether a non-forced run at kNow must
// make a new copy under the default 24-hour interval of 86,400 seconds.
struct DueCase {
  std::int64_t age;  // seconds since the newest copy
  bool due;
};

class DueRule : public BackupRuns, public testing::WithParamInterface<DueCase> {};

// When no copy is due, last_backup stays at the placed copy's time; either way next_backup is
// last_backup plus a day, so an age of 86,399 gives a next backup at kNow + 1.
TEST_P(DueRule, BacksUpOnceTheIntervalHasPassed) {
  place(kNow - GetParam().age, backup_text(kNow - GetParam().age, valid_document()));
  const Result<BackupStatus> status = create_backup(data(), business(), false, kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(made_at(kNow), GetParam().due ? 1 : 0);
  EXPECT_EQ(status->last_backup, GetParam().due ? kNow : kNow - GetParam().age);
  EXPECT_EQ(status->next_backup, *status->last_backup + kDay);
}

// 86,399 against 86,400 pins the boundary: a copy exactly one interval old is already due.
// Negative ages place the copy after the clock.
INSTANTIATE_TEST_SUITE_P(Ages, DueRule,
                         testing::Values(DueCase{86'399, false}, DueCase{86'400, true},
                                         // A copy from a clock that ran ahead proves no
                                         // recent backup: one is made at once.
                                         DueCase{-10, true}, DueCase{-365 * kDay, true}));

// With no copy yet, even a non-forced run writes one. The checks cover the time in the name, the
// size, byte-sorted compact JSON with the stored document under "data", private modes and the
// history.
TEST_F(BackupRuns, ForcedOrFirstRunsWriteACompactSortedPrivateFileOfTheStoredDocument) {
  const Result<BackupStatus> status = create_backup(data(), business(), false, kNow);
  ASSERT_TRUE(status) << status.error().text();
  ASSERT_EQ(status->files.size(), 1u);
  const BackupEntry& entry = status->files.front();
  EXPECT_EQ(entry.created_at, kNow);
  EXPECT_EQ(backup_time_of_name(entry.id), kNow);
  const fs::path path = backups() / entry.id;
  const std::string text = read_file(path);
  EXPECT_EQ(entry.bytes, text.size());
  const json file = json::parse(text);
  // nlohmann::json keeps object keys in a std::map by default, so dumping the parsed text gives
  // compact output with sorted keys; equality means the file was already in exactly that form.
  EXPECT_EQ(text, file.dump());  // compact, keys in byte order at every level
  EXPECT_TRUE(text.starts_with(R"({"createdAt":1700000000,"data":{)"));
  EXPECT_TRUE(text.ends_with(R"(,"kind":"orvane-bookings-backup","version":1,"workspaceKey":"ada"})"));
  // Both layers of load_document's result are unwrapped so the backed-up data is compared with the
  // document as stored.
  EXPECT_EQ(file["data"], load_document(business() / "bookings.db").value().value());
  EXPECT_EQ(history(), (BackupHistory{kNow, std::nullopt}));

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Both the backups folder and its parent must carry mode 0700.
  for (const fs::path& folder : {backups(), backups().parent_path()}) {
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }

  // Forced, a second copy in the same second gets a name of its own.
  ASSERT_TRUE(create_backup(data(), business(), true, kNow));
  // made_at counts the copies named with kNow; a count of 2 shows that the rest of the name keeps
  // a second copy in the same second from replacing the first.
  EXPECT_EQ(made_at(kNow), 2);
}

// With backups disabled, a non-forced run reports no next backup and creates no folder, while a
// forced run still writes a copy.
TEST_F(BackupRuns, DisabledBackupsRunOnlyWhenForced) {
  configure(testing_support::disabled());
  const Result<BackupStatus> idle = create_backup(data(), business(), false, kNow);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->next_backup, std::nullopt);
  EXPECT_FALSE(fs::exists(backups()));
  ASSERT_TRUE(create_backup(data(), business(), true, kNow));
  EXPECT_EQ(made_at(kNow), 1);
}

// This fixture stores no document, so even a forced run creates no backup folder and no history
// file, and the status has no last backup.
TEST_F(BackupFolders, ABusinessThatNeverSavedGetsNoBackupAndNoHistory) {
  const Result<BackupStatus> status = create_backup(data(), business(), true, kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->last_backup, std::nullopt);
  EXPECT_FALSE(fs::exists(backups()));
  EXPECT_FALSE(fs::exists(business() / kBackupHistoryFileName));
}

// With keep 7, ten own copies a day apart plus the new one leave the new copy and the six newest
// older ones, so copies 7 to 10 are deleted. The six files of another workspace, another kind, cut
// short, not an object, with trailing text or behind a byte order mark are older still, yet they
// stay.
TEST_F(BackupRuns, RotationKeepsTheNewestAndNeverDeletesForeignOrDamagedFiles) {
  configure(testing_support::keeping(7));
  std::set<std::string> kept_older;
  std::set<std::string> left_alone;
  for (int i = 1; i <= 10; ++i) {
    const std::int64_t created = kNow - i * kDay;
    const std::string name = place(created, backup_text(created, valid_document()), i);
    if (i <= 6) kept_older.insert(name);
  }
  // Beyond the copies to keep, yet not this business's backups.
  left_alone.insert(place(kNow - 20 * kDay, backup_text(1, valid_document(), "grace"), 20));
  left_alone.insert(place(kNow - 21 * kDay, backup_text(1, valid_document(), "ada", "other"), 21));
  // The text stops right after the kind field, so it does not parse.
  left_alone.insert(place(kNow - 22 * kDay, "{\"kind\":\"orvane-bookings-backup\"", 22));
  left_alone.insert(place(kNow - 23 * kDay, "[]", 23));
  left_alone.insert(place(kNow - 24 * kDay, backup_text(1, valid_document()) + " {}", 24));
  left_alone.insert(place(kNow - 25 * kDay, "\xEF\xBB\xBF" + backup_text(1, valid_document()), 25));

  const Result<BackupStatus> status = create_backup(data(), business(), false, kNow);
  ASSERT_TRUE(status) << status.error().text();

  std::set<std::string> expected = kept_older;
  expected.insert(left_alone.begin(), left_alone.end());
  expected.insert(status->files.front().id);
  // The 13 entries are the new copy, the six kept older copies and the six files left alone.
  EXPECT_EQ(names_in(backups()), expected);
  EXPECT_EQ(made_at(kNow), 1);
  // The foreign and damaged files are listed and counted like any other.
  EXPECT_EQ(status->files.size(), 13u);
}

// A copy killed before its rename leaves a temporary file; the next run
// clears it: a forced copy, and also a run that finds no copy due (the pages
// ask after each sign-in), so that the file does not wait for the next copy.
TEST_F(BackupRuns, EveryRunClearsWhatAnInterruptedCopyLeftButNothingElse) {
  // Each pass rebuilds the folder and removes it at the end so the two passes start alike; in the
  // non-forced pass a copy one minute old means no copy is due.
  for (const bool force : {true, false}) {
    SCOPED_TRACE(force ? "a forced copy" : "a run with no copy due");
    fs::create_directories(backups());
    if (!force) place(kNow - 60, backup_text(kNow - 60, valid_document()));
    // Of these three names, only the one without an extension is expected to be cleared; a
    // trailing .json, or a .tmp ending without the leading dot pattern, keeps the file.
    for (const char* name : {".tmpK3x9Qa", ".tmpK3x9Qa.json", "notes.tmp"}) {
      std::ofstream(backups() / name) << "{";
    }
    ASSERT_TRUE(create_backup(data(), business(), force, kNow));
    const std::set<std::string> names = names_in(backups());
    EXPECT_FALSE(names.contains(".tmpK3x9Qa"));
    EXPECT_TRUE(names.contains(".tmpK3x9Qa.json"));
    EXPECT_TRUE(names.contains("notes.tmp"));
    EXPECT_EQ(made_at(kNow), force ? 1 : 0);
    fs::remove_all(backups());
  }
}

// The three older copies plus the forced one make 4, so a keep of zero deletes nothing rather than
// everything.
TEST_F(BackupRuns, AKeepOfZeroFromAHandEditedFileRemovesNothing) {
  configure(testing_support::keeping(0));
  for (int i = 1; i <= 3; ++i) place(kNow - i * kDay, backup_text(1, valid_document()), i);
  ASSERT_TRUE(create_backup(data(), business(), true, kNow));
  EXPECT_EQ(names_in(backups()).size(), 4u);
}

// A file name and the time backup_time_of_name must read from it, or nullopt when the name does
// not count as a backup.
struct NameCase {
  const char* name;
  std::optional<std::int64_t> time;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class BackupNames : public testing::TestWithParam<NameCase> {};

TEST_P(BackupNames, CountOnlyWithATimeAndAUuid) {
  EXPECT_EQ(backup_time_of_name(GetParam().name), GetParam().time);
}

// The time may carry a plus sign and must fit in int64: the maximum passes and one more fails. The
// uuid may be upper case, without hyphens, in braces or after urn:uuid:. An empty or non-numeric
// time, a non-hex digit, a missing uuid, an upper-case extension or an upper-case prefix are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Names, BackupNames,
    testing::Values(
        NameCase{"orvane-auto-12-0a1b2c3d-0000-4000-8000-00000000abcd.json", 12},
        NameCase{"orvane-auto-+12-0A1B2C3D-0000-4000-8000-00000000ABCD.json", 12},
        NameCase{"orvane-auto-12-0a1b2c3d00004000800000000000abcd.json", 12},
        NameCase{"orvane-auto-12-{0a1b2c3d-0000-4000-8000-00000000abcd}.json", 12},
        NameCase{"orvane-auto-12-urn:uuid:0a1b2c3d-0000-4000-8000-00000000abcd.json", 12},
        NameCase{"orvane-auto-9223372036854775807-0a1b2c3d-0000-4000-8000-00000000abcd.json",
                 std::numeric_limits<std::int64_t>::max()},
        NameCase{"orvane-auto-9223372036854775808-0a1b2c3d-0000-4000-8000-00000000abcd.json",
                 std::nullopt},
        NameCase{"orvane-auto--0a1b2c3d-0000-4000-8000-00000000abcd.json", std::nullopt},
        NameCase{"orvane-auto-+-0a1b2c3d-0000-4000-8000-00000000abcd.json", std::nullopt},
        NameCase{"orvane-auto-1x-0a1b2c3d-0000-4000-8000-00000000abcd.json", std::nullopt},
        NameCase{"orvane-auto-12-0a1b2c3d-0000-4000-8000-00000000abcg.json", std::nullopt},
        NameCase{"orvane-auto-12.json", std::nullopt},
        NameCase{"orvane-auto-12-0a1b2c3d-0000-4000-8000-00000000abcd.JSON", std::nullopt},
        NameCase{"Orvane-auto-12-0a1b2c3d-0000-4000-8000-00000000abcd.json", std::nullopt}));

// A directory and a symlink named like backups are skipped, a file one byte over
// kMaxListedBackupBytes is skipped, and one exactly at the limit is listed; the rest come newest
// first by name time.
TEST_F(BackupFolders, ListingSkipsLinksFoldersAndOversizedFilesAndSortsNewestFirst) {
  const std::string older = place(5, "{}", 1);
  const std::string newer_a = place(9, "{}", 2);
  const std::string newer_b = place(9, "{}", 3);
  const std::string large = place(7, "", 4);
  // resize_file pads the empty file with zero bytes, so only its size decides whether it is
  // listed.
  fs::resize_file(backups() / large, kMaxListedBackupBytes + 1);
  const std::string at_limit = place(6, "", 5);
  fs::resize_file(backups() / at_limit, kMaxListedBackupBytes);
  fs::create_directory(backups() / "orvane-auto-8-00000000-0000-4000-8000-000000000006.json");
  fs::create_symlink(backups() / older,
                     backups() / "orvane-auto-8-00000000-0000-4000-8000-000000000007.json");

  const Result<std::vector<BackupEntry>> entries = list_backup_files(backups());
  ASSERT_TRUE(entries) << entries.error().text();
  std::vector<std::string> ids;
  for (const BackupEntry& entry : *entries) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{newer_b, newer_a, at_limit, older}));
  // A folder that does not exist lists as empty rather than failing.
  EXPECT_EQ(list_backup_files(backups() / "missing").value(), std::vector<BackupEntry>{});
}

// A backup folder that is there but cannot be listed is named with what
// stopped the listing, never taken for one without backups. A mode stops an
// ordinary user only; a file in the folder's place stops root too.
struct UnlistableCase {
  // Also used by the name generator at the instantiation as the test name suffix, so it has to
  // stay a valid identifier.
  const char* name;
  bool as_ordinary_user;
  const char* system_text;
};

void PrintTo(const UnlistableCase& c, std::ostream* out) { *out << c.name; }

class UnlistableBackupFolder : public BackupFolders,
                               public testing::WithParamInterface<UnlistableCase> {};

TEST_P(UnlistableBackupFolder, IsNamedWithWhatStoppedTheListing) {
  const UnlistableCase& c = GetParam();
  place(5, "{}", 1);
  // Mode 0 stops only a non-root reader, so this case lists through text_as_ordinary_user, which
  // answers the text the listing returns.
  if (c.as_ordinary_user) {
    ASSERT_EQ(::chmod(backups().c_str(), 0), 0);
  } else {
    // A regular file where the folder was makes the listing fail for any user, root included.
    fs::remove_all(backups());
    std::ofstream(backups()) << "not a folder";
  }
  auto listing = [this] {
    const Result<std::vector<BackupEntry>> entries = list_backup_files(backups());
    return entries ? std::string("listed") : entries.error().text();
  };

  const std::string text = c.as_ordinary_user
                               ? testing_support::text_as_ordinary_user(root_.path(), listing)
                               : listing();

  // The expected text is the prefix followed by the system's message, joined to the folder path by
  // at_path.
  EXPECT_EQ(text, at_path(kCannotReadBackupFolderPrefix + std::string(c.system_text), backups()));
  ::chmod(backups().c_str(), 0700);
}

// The fourth argument names each instance after its name field, giving test names such as
// Cases/...Unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlistableBackupFolder,
    testing::Values(UnlistableCase{"Unreadable", true, "Permission denied"},
                    UnlistableCase{"AFile", false, "Not a directory"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The first forced run, a day before kNow, records a success. Damaged settings then fail the next
// run, which records its error beside the earlier last backup, and a run after the file is removed
// clears the error.
TEST_F(BackupRuns, AFailedRunIsRecordedAndClearedByTheNextSuccess) {
  ASSERT_TRUE(create_backup(data(), business(), true, kNow - kDay));
  // A settings file that cannot be read fails every run from its first step.
  std::ofstream(business() / kBackupSettingsFileName) << "{";
  const Result<BackupStatus> failed = create_backup(data(), business(), true, kNow);
  EXPECT_EQ(failed.error().text(), "A saved data file is damaged. No data was overwritten.");
  EXPECT_EQ(history(), (BackupHistory{kNow - kDay, failed.error().text()}));

  fs::remove(business() / kBackupSettingsFileName);
  const Result<BackupStatus> status = create_backup(data(), business(), true, kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->last_error, std::nullopt);
  EXPECT_EQ(history(), (BackupHistory{kNow, std::nullopt}));
}

// Runs with a history file that is not JSON: whatever the run answers, the
// file stays as it was, as the damaged-file text promises.
struct DamagedHistoryCase {
  const char* label;
  // Configured after the first run and before the damaged history is written.
  BackupSettings settings;
  bool force;
  // Whether the settings file is also overwritten with text that does not parse.
  bool settings_damaged;
  // The exact error the run must answer.
  const char* answer;
};

void PrintTo(const DamagedHistoryCase& c, std::ostream* out) { *out << c.label; }

constexpr const char* kDamagedText = "A saved data file is damaged. No data was overwritten.";

class DamagedHistory : public BackupRuns,
                       public testing::WithParamInterface<DamagedHistoryCase> {};

// The first forced run, an hour earlier, leaves a recent copy, so a non-forced run at kNow is not
// due. Each case must fail with its own text, and the history file must still hold exactly the
// truncated text afterwards.
TEST_P(DamagedHistory, IsLeftAsItIs) {
  const DamagedHistoryCase& c = GetParam();
  ASSERT_TRUE(create_backup(data(), business(), true, kNow - 3600));
  configure(c.settings);
  if (c.settings_damaged) std::ofstream(business() / kBackupSettingsFileName) << "{";
  const fs::path history_file = business() / kBackupHistoryFileName;
  const std::string damaged = "{\"lastBackup\": 1,";
  // Binary mode with trunc writes exactly these bytes in place of the history the first run wrote.
  std::ofstream(history_file, std::ios::binary | std::ios::trunc) << damaged;

  const Result<BackupStatus> status = create_backup(data(), business(), c.force, kNow);

  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text(), c.answer);
  EXPECT_EQ(read_file(history_file), damaged);
}

// The not-due and disabled runs still report the damaged history rather than answering success;
// with the chosen folder gone, the folder error is answered instead, and the history is still left
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Runs, DamagedHistory,
    testing::Values(
        DamagedHistoryCase{"not due", BackupSettings{}, false, false, kDamagedText},
        DamagedHistoryCase{"disabled", testing_support::disabled(), false, false, kDamagedText},
        DamagedHistoryCase{"forced, the settings damaged too", BackupSettings{}, true, true,
                           kDamagedText},
        DamagedHistoryCase{"forced into a chosen folder that is gone",
                           testing_support::in_folder("/nonexistent-backup-drive"), true, false,
                           "Backup folder is unavailable: No such file or directory"}));

// An interval of int64 max / 1000 hours is about 3.6 times int64 max in seconds, so adding it to
// the last backup would overflow. The next backup is expected to stop at int64 max, and even a
// clock at int64 max finds no copy due, so the first copy stays the only one.
TEST_F(BackupRuns, AnIntervalBeyondTheTimeRangeNeitherWrapsNorComesDue) {
  configure(testing_support::every(std::numeric_limits<std::int64_t>::max() / 1000));
  ASSERT_TRUE(create_backup(data(), business(), true, kNow));
  const Result<BackupStatus> status =
      create_backup(data(), business(), false, std::numeric_limits<std::int64_t>::max());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->next_backup, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(names_in(backups()).size(), 1u);
}

// Stores written before the extension record existed kept some fields only
// in bookings.json; their backup takes them from there.
TEST_F(BackupRuns, AStoreWithoutExtensionsIsCompletedFromItsJsonCopy) {
  // The stored document has a second client without a pass code and no roles, while the JSON copy
  // adds both; deleting the booking_extensions row makes the store look like one written before
  // extensions existed.
  json document = valid_document();
  document["clients"].push_back({{"id", "c2"}, {"name", "Kasun"}});
  json copy = document;
  copy["clients"][1]["passCode"] = "PASS-2";
  copy["roles"] = json::array({"Owner", "Stylist"});
  store(document);
  Result<Connection> database = open_database(business() / "bookings.db");
  ASSERT_TRUE(database);
  ASSERT_TRUE(database->execute("DELETE FROM settings WHERE key = 'booking_extensions'"));
  std::ofstream(business() / "bookings.json") << copy.dump();

  ASSERT_TRUE(create_backup(data(), business(), true, kNow));
  // names_in answers a std::set, and this is the only copy, so begin() is that copy.
  const json backed_up = json::parse(read_file(backups() / *names_in(backups()).begin()))["data"];
  for (const json& client : backed_up["clients"]) {
    // value with a null default answers null when passCode is absent, so only c2 may carry one,
    // and it must be the code from the JSON copy.
    EXPECT_EQ(client.value("passCode", json()), client["id"] == "c2" ? json("PASS-2") : json());
  }
  EXPECT_EQ(backed_up["roles"], copy["roles"]);

  // Without a stored document, bookings.json itself is backed up.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(business() / ("bookings.db" + std::string(suffix)));
  ASSERT_TRUE(create_backup(data(), business(), true, kNow + 1));
  // Both name times have the same number of digits, so the set's lexicographic order puts the copy
  // made at kNow + 1 last.
  EXPECT_EQ(json::parse(read_file(backups() / *names_in(backups()).rbegin()))["data"], copy);
}

struct FolderCase {
  const char* label;
  // The "<root>" marker at the start of the folder is replaced with the temporary root path before
  // use.
  std::string folder;  // "<root>" stands for the test's folder
  const char* text;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.label; }

class UnavailableFolder : public BackupRuns, public testing::WithParamInterface<FolderCase> {};

TEST_P(UnavailableFolder, FailsWithTheUnavailableTextAndWritesNowhereElse) {
  std::string folder = GetParam().folder;
  // Cuts the six-character "<root>" marker and puts the root path in its place.
  if (folder.starts_with("<root>")) folder = root_.path().string() + folder.substr(6);
  configure(testing_support::in_folder(folder));
  auto names_below_root = [this] {
    std::set<std::string> names;
    for (const auto& [name, content] : testing_support::tree_of(root_.path())) names.insert(name);
    return names;
  };
  std::set<std::string> before = names_below_root();
  // The history file is the only new entry allowed, because the failed run records its error
  // there.
  before.insert((business() / kBackupHistoryFileName).lexically_relative(root_.path()).string());

  const Result<BackupStatus> run = create_backup(data(), business(), true, kNow);
  EXPECT_EQ(run.error().text(), GetParam().text);
  const Result<BackupStatus> status = backup_status_of(data(), business(), kNow);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->last_error, GetParam().text);
  EXPECT_TRUE(status->files.empty());

  EXPECT_EQ(names_below_root(), before);
  // A relative folder would be resolved against the process working directory, so that place is
  // checked for a stray folder as well.
  EXPECT_FALSE(fs::exists("relative-backups"));
}

// The three cases are a relative path, a folder that does not exist, and a path that names the
// business's database file instead of a folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, UnavailableFolder,
    testing::Values(
        FolderCase{"relative", "relative-backups",
                   "Backup folder is unavailable: the folder is not an absolute path"},
        FolderCase{"vanished", "<root>/unplugged-drive",
                   "Backup folder is unavailable: No such file or directory"},
        FolderCase{"a file", "<root>/workspace/businesses/ada/bookings.db",
                   "Backup folder is unavailable: Not a directory"}));

}  // namespace
}  // namespace orvane
