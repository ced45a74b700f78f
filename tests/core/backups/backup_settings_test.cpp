// Configuring the backups (the allowed values, the chosen folder's rules)
// and restoring a listed copy: the recovery copy first, then the database
// and bookings.json; refusals change nothing.
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backups/backup_runs.h"
#include "backups/backup_settings.h"
#include "core/backups/backup_fixture.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/compact_size.h"
#include "storage/document_validation.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::backup_text;
using testing_support::BackupFolders;
using testing_support::kDay;
using testing_support::kNow;
using testing_support::patched;
using testing_support::read_file;
using testing_support::tree_of;
using testing_support::valid_document;
using testing_support::without_null_members;

// Shared by every refused interval or keep count: the cases accept 1, 6 and 12 hours and keep
// counts of 7 and 100, and refuse 2, 0 and -24 hours and keep counts of 6 and 101.
constexpr const char* kRangeText = "Choose a valid backup frequency and keep 7\u2013100 copies.";
// Returned both for a folder at or inside the data directory and for a path that names a regular
// file.
constexpr const char* kInsideText = "Choose a backup folder outside the application data directory.";
// Returned for a folder holding a NUL or a control character, even when a directory by that exact
// name exists on disk.
constexpr const char* kUnusableFolderText = "Backup folder is unavailable: Invalid argument";
// Existing folders whose names hold a control character (refused) or a
// character just past the control ranges (accepted).
constexpr const char* kOddlyNamedFolders[] = {"tab\tname", "line\nbreak", "unit\x1f",
                                              "del\x7f",   "c1\u0080",    "c1\u009f",
                                              "nbsp\u00a0"};

// One configure_backups call. An empty `refused` means success is expected; otherwise it holds the
// exact error text.
struct ConfigureCase {
  const char* label;
  std::int64_t interval_hours;
  std::uint64_t keep;
  std::optional<std::string> folder;  // "<root>" stands for the test's folder
  std::optional<std::string> refused;
};

// Lets the test framework name each instance by its label rather than dumping the struct's bytes.
void PrintTo(const ConfigureCase& c, std::ostream* out) { *out << c.label; }

class Configure : public BackupFolders, public testing::WithParamInterface<ConfigureCase> {};

// These folders and the file exist before the snapshot, so existence is not what decides the oddly
// named cases. "a-file" gives the file case a regular file, and "nowhere" is never created.
TEST_P(Configure, StoresAllowedSettingsAsGivenAndRefusesOthersChangingNothing) {
  const ConfigureCase& c = GetParam();
  fs::create_directories(root_.path() / "usb");
  for (const char* name : kOddlyNamedFolders) fs::create_directories(root_.path() / name);
  std::ofstream(root_.path() / "a-file") << "x";
  // A leading "<root>" (6 characters) is replaced by the root path and the rest kept, so
  // "<root>/usb/." becomes root + "/usb/.". std::string's substr also keeps an embedded NUL.
  std::optional<std::string> folder = c.folder;
  if (folder && folder->starts_with("<root>")) {
    *folder = root_.path().string() + folder->substr(6);
  }
  // The folder text is passed exactly as the case wrote it. The success branch then compares the
  // stored settings with it, so a trailing "/." must survive unnormalized.
  const BackupSettings settings{.enabled = false,
                                .interval_hours = c.interval_hours,
                                .keep = c.keep,
                                .folder = folder};
  // The snapshot covers the whole root, so a refusal must not even create the backup directory.
  const auto before = tree_of(root_.path());

  const Result<BackupStatus> status = configure_backups(data(), business(), settings, kNow);

  if (c.refused) {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), *c.refused);
    EXPECT_EQ(tree_of(root_.path()), before);
    return;
  }
  // On success, the returned settings and the settings read back from the business folder must
  // both equal the input.
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->settings, settings);
  EXPECT_EQ(read_backup_settings(business()).value(), settings);
  // With a folder, backups go under a fixed subfolder of it and then the business's own folder;
  // without one, they go under data()/backups.
  const fs::path expected_folder = folder ? fs::path(*folder) / "Orvane Bookings Backups" / "ada"
                                          : data() / "backups" / "ada";
  EXPECT_EQ(status->directory, expected_folder.string());
  // A successful configure creates the backup directory, so the first backup run does not have to.
  EXPECT_TRUE(fs::is_directory(expected_folder));
}

// The NUL cases give an explicit length (11 and 13) so the NUL stays in the string, since a plain
// literal would end there. The accepted root holds the data folder, while the data folder and a
// ".." detour into it are refused, so containment is judged after ".." is resolved.
INSTANTIATE_TEST_SUITE_P(
    Settings, Configure,
    testing::Values(
        ConfigureCase{"hourly, keep 7", 1, 7, std::nullopt, std::nullopt},
        ConfigureCase{"6 hours, keep 100", 6, 100, std::nullopt, std::nullopt},
        ConfigureCase{"12 hours", 12, 30, std::nullopt, std::nullopt},
        ConfigureCase{"2 hours", 2, 30, std::nullopt, kRangeText},
        ConfigureCase{"0 hours", 0, 30, std::nullopt, kRangeText},
        ConfigureCase{"-24 hours", -24, 30, std::nullopt, kRangeText},
        ConfigureCase{"keep 6", 24, 6, std::nullopt, kRangeText},
        ConfigureCase{"keep 101", 24, 101, std::nullopt, kRangeText},
        ConfigureCase{"a folder outside, given with a trailing dot", 24, 30, "<root>/usb/.",
                      std::nullopt},
        ConfigureCase{"the folder that holds the data folder", 24, 30, "<root>", std::nullopt},
        ConfigureCase{"the data folder", 24, 30, "<root>/workspace", kInsideText},
        ConfigureCase{"inside the data folder, by a detour", 24, 30,
                      "<root>/usb/../workspace/businesses", kInsideText},
        ConfigureCase{"a file", 24, 30, "<root>/a-file", kInsideText},
        ConfigureCase{"missing", 24, 30, "<root>/nowhere",
                      "Backup folder is unavailable: No such file or directory"},
        ConfigureCase{"relative", 24, 30, "usb",
                      "Backup folder is unavailable: the folder is not an absolute path"},
        // The system would read the folder only up to the NUL, so "usb".
        ConfigureCase{"a NUL after an existing folder", 24, 30,
                      std::string("<root>/usb\0", 11), kUnusableFolderText},
        ConfigureCase{"a NUL inside", 24, 30, std::string("<root>/usb\0/x", 13),
                      kUnusableFolderText},
        ConfigureCase{"a tab", 24, 30, "<root>/tab\tname", kUnusableFolderText},
        ConfigureCase{"a line break", 24, 30, "<root>/line\nbreak", kUnusableFolderText},
        ConfigureCase{"U+001F", 24, 30, "<root>/unit\x1f", kUnusableFolderText},
        ConfigureCase{"DEL", 24, 30, "<root>/del\x7f", kUnusableFolderText},
        ConfigureCase{"U+0080", 24, 30, "<root>/c1\u0080", kUnusableFolderText},
        ConfigureCase{"U+009F", 24, 30, "<root>/c1\u009f", kUnusableFolderText},
        ConfigureCase{"U+00A0 is no control character", 24, 30, "<root>/nbsp\u00a0",
                      std::nullopt}));

// Holds a valid document in the store and "{}" in bookings.json, so a successful restore shows in
// both. restored_ differs from the stored document in its first client's name and first
// appointment's date.
class Restore : public BackupFolders {
 protected:
  Restore() {
    // patched replaces the member at the given JSON pointer.
    restored_ = patched(valid_document(), "/clients/0/name", json("Restored"));
    restored_["appointments"][0]["date"] = "2001-01-01";  // past dates are restored as they are
    store(valid_document());
    std::ofstream(business() / "bookings.json") << "{}";
  }

  // Reads bookings.db back and unwraps both the load result and the document it holds.
  json stored() const { return load_document(business() / "bookings.db").value().value(); }

  json restored_;
};

TEST_F(Restore, PutsAListedCopyBackAfterARecoveryCopyOfTheCurrentDocument) {
  // Taken before the restore so it can later be compared with the recovery copy's data.
  const json before = stored();
  // place writes a backup file dated a day before kNow and returns the id it is listed under.
  const std::string id = place(kNow - kDay, backup_text(kNow - kDay, restored_));

  const Status restored = restore_backup(data(), business(), id, kNow);

  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(stored()["clients"][0]["name"], "Restored");
  EXPECT_EQ(stored()["appointments"][0]["date"], "2001-01-01");
  // The restore also rewrites bookings.json with the restored document.
  EXPECT_EQ(read_json_file(business() / "bookings.json").value().value(), restored_);
  // The recovery copy holds the document stored before.
  const BackupStatus status = backup_status_of(data(), business(), kNow).value();
  // The placed copy plus the recovery copy. files[0] is the recovery copy dated kNow, ahead of the
  // copy dated kNow - kDay, so the listing puts the newest first.
  ASSERT_EQ(status.files.size(), 2u);
  EXPECT_EQ(status.files[0].created_at, kNow);
  // A backup file keeps its document under "data".
  const json recovery = json::parse(read_file(backups() / status.files[0].id));
  EXPECT_EQ(recovery["data"], before);
  // After the restore, the history holds kNow and an empty second member.
  EXPECT_EQ(read_backup_history(business()).value(), (BackupHistory{kNow, std::nullopt}));
}

// One refused restore: an id, the text of the file placed as a listed backup, and the exact error
// text.
struct RefusalCase {
  const char* label;
  const char* id;  // "<listed>" for the placed file's own name
  std::string file;
  const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class RestoreRefusal : public Restore, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RestoreRefusal, ChangesNothing) {
  const RefusalCase& c = GetParam();
  // A backup-shaped file inside the business folder but outside the backups folder. It lets the
  // traversal ids reach a readable file and still be refused.
  fs::create_directories(business() / "x");
  std::ofstream(business() / "x" / "stray.json") << backup_text(1, valid_document());
  const std::string listed = place(kNow - kDay, c.file);
  const std::string id = std::string(c.id) == "<listed>" ? listed : c.id;
  // Taken after placing, so only changes made by the restore count.
  const auto before = tree_of(root_.path());

  const Status restored = restore_backup(data(), business(), id, kNow);

  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().text(), c.text);
  EXPECT_EQ(tree_of(root_.path()), before);
}

// Takes the object by value, so the caller's copy keeps the key.
json without(json file, const char* key) {
  file.erase(key);
  return file;
}

// Ids that do not name a listed copy get the first text. Another workspace, another kind, a
// non-integer version such as 1.0, or a non-object get the second. Data problems get the
// validator's own text, and unparsable text gets the damaged-file text.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RestoreRefusal,
    testing::Values(
        RefusalCase{"a path out of the folder", "../x", "{}", "Choose an existing backup from this workspace."},
        RefusalCase{"a path to a stray file", "../../businesses/ada/x/stray.json", "{}",
                    "Choose an existing backup from this workspace."},
        RefusalCase{"an unlisted name", "orvane-auto-1-x.json", "{}",
                    "Choose an existing backup from this workspace."},
        RefusalCase{"another business's copy", "<listed>",
                    backup_text(1, valid_document(), "grace"),
                    "This is not a valid backup for the signed-in workspace."},
        RefusalCase{"another kind", "<listed>",
                    backup_text(1, valid_document(), "ada", "other"),
                    "This is not a valid backup for the signed-in workspace."},
        RefusalCase{"version 1.0", "<listed>",
                    R"({"createdAt":1,"data":{},"kind":"orvane-bookings-backup","version":1.0,"workspaceKey":"ada"})",
                    "This is not a valid backup for the signed-in workspace."},
        RefusalCase{"an array", "<listed>", "[]",
                    "This is not a valid backup for the signed-in workspace."},
        RefusalCase{"no data", "<listed>",
                    without(json::parse(backup_text(1, valid_document())), "data").dump(),
                    "Invalid backup"},
        RefusalCase{"data without settings", "<listed>",
                    backup_text(1, patched(valid_document(), "/settings", std::nullopt)),
                    "Invalid shop settings"},
        RefusalCase{"a broken availability", "<listed>",
                    backup_text(
                        1, patched(valid_document(), "/staff/0/availability", json{{"days", json::array()}})),
                    "Employee availability needs seven days."},
        RefusalCase{"a record a save would refuse", "<listed>",
                    backup_text(1, patched(valid_document(), "/clients/0/id", json(7))),
                    "Invalid booking data"},
        RefusalCase{"damaged text", "<listed>", "{\"kind\":",
                    "A saved data file is damaged. No data was overwritten."}));

// A document with many small clients, which the store gives back much
// larger, and as long a note as it takes for the store's form of it to
// measure exactly `size` bytes.
json document_at_size(std::size_t size) {
  json document = valid_document();
  // Many small clients make the store's form of the document larger, as the function's comment
  // states.
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    document["clients"].push_back({{"id", "client-" + n}, {"passCode", "pass-" + n}});
  }
  // The size is measured with an empty note so the padding can be computed from it.
  document["settings"]["note"] = "";
  const std::size_t unpadded = stored_document_size(document).value();
  // The size must be at least `unpadded`, and each 'x' must add one byte to the stored size. For a
  // limit of 1000 and an unpadded size of 940, the note gets 60 characters.
  document["settings"]["note"] = std::string(size - unpadded, 'x');
  return document;
}

TEST_F(Restore, ACopyOfADocumentThatSavedAtTheLimitRestoresAndSavesAgain) {
  store(document_at_size(kStorageLimitBytes));
  const json copied = stored();
  // The store's own form measures exactly the limit, so the copy sits right at the edge.
  ASSERT_EQ(copied.dump().size(), kStorageLimitBytes);
  const std::string id = place(kNow - kDay, backup_text(kNow - kDay, copied));

  const Status restored = restore_backup(data(), business(), id, kNow);

  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(stored(), copied);
  // Runs the check a save runs, so a restored copy is known to be saveable again.
  const Status saveable = validate_document_to_save(stored());
  EXPECT_TRUE(saveable) << saveable.error().text();
}

// Whole, or without the nulls the store would give back: the store's form
// of either is a byte over the limit.
TEST_F(Restore, ADocumentThatCouldNotBeSavedAgainIsRefusedAndChangesNothing) {
  json copied = document_at_size(kStorageLimitBytes);
  store(copied);
  // Uses the store's form and adds one note character, which puts it one byte over the limit.
  copied = stored();
  copied["settings"]["note"] = copied["settings"]["note"].get<std::string>() + "x";
  for (const json& form : {copied, without_null_members(copied)}) {
    const std::string id = place(kNow - kDay, backup_text(kNow - kDay, form));
    // Taken inside the loop, after this form's copy is placed.
    const auto before = tree_of(root_.path());

    const Status restored = restore_backup(data(), business(), id, kNow);

    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().text(), kStorageLimitText);
    EXPECT_EQ(tree_of(root_.path()), before);
    // Removes this form's copy so the next iteration starts without it.
    fs::remove(backups() / id);
  }
}

TEST_F(Restore, IntoABusinessWithoutADocumentMakesNoRecoveryCopy) {
  // Empties the business folder, so no document exists to copy first.
  fs::remove_all(business());
  fs::create_directories(business());
  const std::string id = place(kNow - kDay, backup_text(kNow - kDay, restored_));
  ASSERT_TRUE(restore_backup(data(), business(), id, kNow));
  // The backups folder holds only the placed copy, with no recovery copy beside it.
  EXPECT_EQ(names_in(backups()), std::set<std::string>{id});
  EXPECT_FALSE(fs::exists(business() / kBackupHistoryFileName));
  EXPECT_EQ(stored()["clients"][0]["name"], "Restored");
}

// Keep 7 with seven copies present means the recovery copy makes eight, and rotation drops the
// oldest. The restore must read that copy before it is rotated away.
TEST_F(Restore, TheOldestCopyIsRestoredEvenWhenItsRecoveryCopyRotatesItAway) {
  ASSERT_TRUE(write_backup_settings(business() / kBackupSettingsFileName, testing_support::keeping(7)));
  const std::string oldest = place(kNow - 10 * kDay, backup_text(1, restored_), 0);
  for (int i = 1; i <= 6; ++i) place(kNow - i * kDay, backup_text(1, valid_document()), i);
  ASSERT_TRUE(restore_backup(data(), business(), oldest, kNow));
  EXPECT_FALSE(fs::exists(backups() / oldest));
  EXPECT_EQ(stored()["clients"][0]["name"], "Restored");
}

}  // namespace
}  // namespace orvane
