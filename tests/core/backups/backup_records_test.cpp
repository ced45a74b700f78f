// The stored backup records: how a settings or history file reads (defaults,
// hand-edited values, every refusal text), how they are written, and the
// layout of the answers.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "backups/backup_records.h"
#include "core/backups/backup_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::BackupFolders;
using testing_support::read_file;

// One settings-file text and the single string the read must produce: the record's compact JSON
// when the text reads, otherwise the refusal text word for word.
struct SettingsCase {
  const char* label;
  const char* file;       // the settings file's text
  const char* expected;   // the record's compact answer, or the refusal text
};

// Lets gtest name each parameter by its label in test output instead of printing the struct's
// bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.label; }

// Each case gets a fresh BackupFolders fixture, so the business folder holds only the settings
// file that case writes.
class SettingsFile : public BackupFolders, public testing::WithParamInterface<SettingsCase> {};

// The last check shows that a read never rewrites the file, neither to normalise accepted text nor
// to repair refused text.
TEST_P(SettingsFile, ReadsAsStoredOrRefusesWithoutChangingTheFile) {
  const SettingsCase& c = GetParam();
  const fs::path path = business() / kBackupSettingsFileName;
  // The temporary ofstream is flushed and closed at the end of this statement, so the file is
  // complete before the read starts.
  std::ofstream(path) << c.file;

  const Result<BackupSettings> settings = read_backup_settings(business());

  // Folding success and failure into one string lets a single expected column cover both; a case
  // that reads when it was meant to be refused shows up as JSON in place of the refusal text.
  EXPECT_EQ(settings ? to_json(*settings).dump() : std::string(settings.error().text()),
            c.expected);
  EXPECT_EQ(read_file(path), c.file);
}

// The cases show that key order in the file does not matter, unknown keys are ignored, a
// four-element array fills the fields in order, values such as keep 3 or interval 2 pass through
// unchecked, and only text that does not parse gets the generic damaged-file text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    testing::Values(
        SettingsCase{"every field", R"({"enabled":false,"intervalHours":6,"keep":7,"folder":"/x"})",
                     R"({"enabled":false,"intervalHours":6,"keep":7,"folder":"/x"})"},
        SettingsCase{"no folder, an extra key, out-of-range values kept",
                     R"({"keep":3,"intervalHours":2,"enabled":true,"old":1})",
                     R"({"enabled":true,"intervalHours":2,"keep":3,"folder":null})"},
        SettingsCase{"an array of the four fields", R"([true,24,30,null])",
                     R"({"enabled":true,"intervalHours":24,"keep":30,"folder":null})"},
        SettingsCase{"no keep", R"({"enabled":true,"intervalHours":24})", "missing field `keep`"},
        SettingsCase{"keep with a fraction", R"({"enabled":true,"intervalHours":24,"keep":30.0})",
                     "invalid type: floating point `30.0`, expected u64"},
        SettingsCase{"a negative keep", R"({"enabled":true,"intervalHours":24,"keep":-1})",
                     "invalid value: integer `-1`, expected u64"},
        SettingsCase{"an interval beyond 64 bits",
                     R"({"enabled":true,"intervalHours":9223372036854775808,"keep":30})",
                     "invalid value: integer `9223372036854775808`, expected i64"},
        SettingsCase{"enabled as text", R"({"enabled":"yes","intervalHours":24,"keep":30})",
                     "invalid type: string \"yes\", expected a boolean"},
        SettingsCase{"a folder that is a number", R"({"enabled":true,"intervalHours":24,"keep":30,"folder":5})",
                     "invalid type: integer `5`, expected a string"},
        SettingsCase{"a short array", R"([true,24])",
                     "invalid length 2, expected struct Settings with 4 elements"},
        SettingsCase{"a long array", R"([true,24,30,null,1])",
                     "invalid length 5, expected fewer elements in array"},
        SettingsCase{"a number", "7", "invalid type: integer `7`, expected struct Settings"},
        SettingsCase{"damaged text", "{\"enabled\":", "A saved data file is damaged. No data was overwritten."}));

// With neither file present, the reads answer enabled, 24 hours, keep 30, no folder, and an empty
// history; the empty listing shows that reading creates neither file.
TEST_F(BackupFolders, MissingFilesReadAsTheDefaultsAndCreateNothing) {
  const Result<BackupSettings> settings = read_backup_settings(business());
  const Result<BackupHistory> history = read_backup_history(business());
  ASSERT_TRUE(settings && history);
  EXPECT_EQ(*settings, (BackupSettings{true, 24, 30, std::nullopt}));
  EXPECT_EQ(*history, BackupHistory{});
  EXPECT_TRUE(names_in(business()).empty());
}

// An empty object gives an all-null history, while a fractional lastBackup is refused rather than
// truncated to 1.
TEST_F(BackupFolders, HistoryReadsMissingFieldsAsNullAndRefusesAWrongType) {
  std::ofstream(business() / kBackupHistoryFileName) << "{}";
  EXPECT_EQ(read_backup_history(business()).value(), BackupHistory{});
  std::ofstream(business() / kBackupHistoryFileName) << R"({"lastBackup":1.5})";
  EXPECT_EQ(read_backup_history(business()).error().text(),
            "invalid type: floating point `1.5`, expected i64");
}

// The history is written with two-space indentation and fields in the order lastBackup, lastError.
// The missing "later" folder is created with mode 0700 and the file with 0600, and only the final
// file remains, so no temporary sibling is left behind.
TEST_F(BackupFolders, RecordsAreWrittenPrettyInFieldOrderPrivatelyAndWithoutLeftovers) {
  const fs::path path = business() / "later" / kBackupHistoryFileName;
  ASSERT_TRUE(write_backup_history(path, BackupHistory{5, std::nullopt}));
  EXPECT_EQ(read_file(path), "{\n  \"lastBackup\": 5,\n  \"lastError\": null\n}");
  // The empty braces value-initialize the stat struct before each call fills it.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(names_in(path.parent_path()), std::set<std::string>{kBackupHistoryFileName});

  // A bare relative path is refused, and each writer answers with its own text.
  EXPECT_EQ(write_backup_history(fs::path("history.json"), {}).error().text(),
            "Invalid data directory");
  EXPECT_EQ(write_backup_file(fs::path("backup.json"), "{}").error().text(),
            "Invalid backup folder");
  // A backup file's folder is never made by the writer.
  EXPECT_FALSE(write_backup_file(business() / "missing" / "b.json", "{}"));
  EXPECT_FALSE(fs::exists(business() / "missing"));
}

// A default status serialises compactly: the nested settings carry their defaults, every unset
// optional appears as an explicit null, and each entry lists id, createdAt and bytes in that
// order.
TEST(BackupAnswers, StatusIsCompactInFieldOrderWithNulls) {
  BackupStatus status;
  status.directory = "/d";
  status.files = {BackupEntry{"n", 3, 9}};
  EXPECT_EQ(to_json(status).dump(),
            R"({"settings":{"enabled":true,"intervalHours":24,"keep":30,"folder":null},)"
            R"("directory":"/d","lastBackup":null,"lastError":null,"nextBackup":null,)"
            R"("files":[{"id":"n","createdAt":3,"bytes":9}]})");
}

}  // namespace
}  // namespace orvane
