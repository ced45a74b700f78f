// The one-time migration of legacy folders into the data folder: what a
// failure leaves behind (nothing), what the plugged-in checks see, and how
// the copies and the installation identifier arrive.
#include "app/legacy_migration.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/installation_id.h"
#include "core/app/folder_fixture.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::permissions_of;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

// Owner record that parses and passes when no owner check is set, so a later file or check decides
// the outcome of a case.
constexpr const char* kOwnerText = R"({"name":"Ana","email":"ana@example.com"})";
// Texts the refusing checks return. The failure cases compare the migration's error with them
// exactly, so a check's error must come back unchanged.
constexpr const char* kOwnerRefused = "The owner account file is damaged.";
constexpr const char* kDocumentRefused = "The booking document is not valid.";

// These refusing checks reject any value they are given without looking at it, so a case fails at
// the point where the migration first calls that check.
Status refuse_owner(const json&) { return fail(kOwnerRefused); }
Status refuse_document(const json&) { return fail(kDocumentRefused); }

// Every path lives under a fresh TempFolder, so each test starts with no base, no workspace and no
// legacy folders.
class MigrationTest : public testing::Test {
 protected:
  fs::path base() const { return root_.path() / "base"; }
  // The migrated workspace goes inside base(). The failure tests require base() to remain a
  // directory while this folder does not exist.
  fs::path target() const { return base() / "workspace"; }
  // Both legacy folders sit side by side under one appdata folder. Index 0 picks the first name
  // and any other index picks the second.
  fs::path legacy(int index) const {
    return root_.path() / "appdata" / (index == 0 ? "Orvane Bookings" : "orvane-bookings");
  }
  // Listed in the same order that legacy_folders_from_environment yields for a set APPDATA.
  std::vector<fs::path> legacy_folders() const { return {legacy(0), legacy(1)}; }

  // Default-constructed checks leave the owner and booking checks unset, so only parsing and
  // copying can fail.
  Status migrate(const MigrationChecks& checks = {}) {
    return migrate_legacy_workspace(base(), legacy_folders(), checks);
  }

  // Owns the temporary root for the whole test; every path the fixture hands out is derived from
  // root_.path().
  TempFolder root_;
};

// ---------------------------------------------------------------------------
// A failed migration: no target, no temporary folder, legacy folders as they
// were; the next start tries again.

struct FailureCase {
  std::string name;
  Tree legacy_files;  // below legacy(0); a name ending in "/" is a folder
  // Left empty for cases that fail on file contents alone.
  MigrationChecks checks;
  std::string expected_text;  // a text that ends in "..." is a prefix
};

// Reports a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Each case stops the migration at a different stage: parsing the owner file, parsing a later file
// after the owner already parsed, a directory standing where a file is read, or a plugged-in check
// refusing a value.
std::vector<FailureCase> failure_cases() {
  // Most cases expect an exact text. The directory case fixes only the prefix "Cannot read saved
  // data: ", because the rest of that message is not set by the migration.
  return {
      {"UnparsableOwner", {{"owner.json", "{\"name\""}}, {}, kDamagedFileText},
      {"OwnerWithByteOrderMark", {{"owner.json", "\xEF\xBB\xBF{}"}}, {}, kDamagedFileText},
      {"BookingsDamagedAfterTheOwnerWasCopied",
       {{"owner.json", kOwnerText}, {"bookings.json", "[1,]"}},
       {},
       kDamagedFileText},
      {"RegistrationDamaged",
       {{"owner.json", kOwnerText}, {"registration.json", "{} {}"}},
       {},
       kDamagedFileText},
      {"FolderInPlaceOfBookings", {{"bookings.json/", ""}}, {}, "Cannot read saved data: ..."},
      {"OwnerRefusedByItsCheck",
       {{"owner.json", kOwnerText}},
       {.owner_account = refuse_owner},
       kOwnerRefused},
      {"BookingsRefusedByItsCheck",
       {{"owner.json", kOwnerText}, {"bookings.json", "{}"}},
       {.booking_document = refuse_document},
       kDocumentRefused},
  };
}

// Reuses MigrationTest's paths and adds the FailureCase parameter.
class MigrationFailure : public MigrationTest,
                         public testing::WithParamInterface<FailureCase> {};

TEST_P(MigrationFailure, LeavesNoTargetNoTemporaryFolderAndTheLegacyFolderAlone) {
  const FailureCase& c = GetParam();
  // A name such as "bookings.json/" becomes an empty directory called bookings.json, so reading it
  // as a file fails. Any other name becomes a file holding its text.
  for (const auto& [name, text] : c.legacy_files) {
    if (name.ends_with('/')) {
      fs::create_directories(legacy(0) / name);
    } else {
      write_file(legacy(0) / name, text);
    }
  }
  // Snapshot of the whole appdata tree, compared afterwards to show the migration changed nothing
  // in any legacy folder.
  const Tree legacy_before = tree_of(root_.path() / "appdata");

  Status migrated = migrate(c.checks);

  ASSERT_FALSE(migrated.has_value());
  // For "Cannot read saved data: ..." the last three characters are cut (size minus 3), and the
  // remaining text must begin the actual error.
  if (c.expected_text.ends_with("...")) {
    EXPECT_TRUE(
        migrated.error().text().starts_with(c.expected_text.substr(0, c.expected_text.size() - 3)))
        << migrated.error().text();
  } else {
    EXPECT_EQ(migrated.error().text(), c.expected_text);
  }
  // base() may exist but must hold nothing, neither a workspace nor any temporary folder left
  // behind by the copy.
  EXPECT_EQ(tree_of(base()), Tree{}) << "the base folder stays, empty";
  EXPECT_TRUE(fs::is_directory(base()));
  EXPECT_EQ(tree_of(root_.path() / "appdata"), legacy_before);
}

// The generator uses each case's name as the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Failures, MigrationFailure, testing::ValuesIn(failure_cases()),
                         [](const auto& case_info) { return case_info.param.name; });

TEST_F(MigrationTest, AFailedRenameNamesItselfAndRemovesTheTemporaryFolder) {
  write_file(legacy(0) / "owner.json", kOwnerText);
  // The base must exist before the link can be created at the target's path.
  fs::create_directories(base());
  // A link to nowhere cannot be inspected, yet the workspace never replaces
  // whatever holds its name.
  fs::create_symlink("/nonexistent/orvane-target", target());

  Status migrated = migrate();

  ASSERT_FALSE(migrated.has_value());
  // The message names the rename step; its tail is the system's text for a destination that
  // already exists.
  EXPECT_EQ(migrated.error().text(), "Cannot migrate local workspace: File exists");
  // The dangling link is all that remains in base: it was neither followed nor replaced, and the
  // temporary folder is gone.
  EXPECT_EQ(tree_of(base()), (Tree{{"workspace", "<link to /nonexistent/orvane-target>"}}));
}

// ---------------------------------------------------------------------------

TEST_F(MigrationTest, ChecksSeeTheLegacyValuesAndRegistrationIsNotChecked) {
  // Data sits only in the second legacy folder and the first does not exist, so the migration must
  // go on to legacy(1).
  write_file(legacy(1) / "owner.json", kOwnerText);
  write_file(legacy(1) / "bookings.json", R"({"clients": []})");
  write_file(legacy(1) / "registration.json", R"({"business": "B"})");
  // The checks record every value they are handed; an empty Status accepts it.
  std::vector<json> owners;
  std::vector<json> documents;
  MigrationChecks checks{
      .owner_account = [&](const json& value) -> Status {
        owners.push_back(value);
        return {};
      },
      .booking_document = [&](const json& value) -> Status {
        documents.push_back(value);
        return {};
      }};

  ASSERT_TRUE(migrate(checks).has_value());

  // Each check runs exactly once, on the legacy file's parsed JSON. No check receives
  // registration.json, even though it is migrated.
  EXPECT_EQ(owners, std::vector<json>{json::parse(kOwnerText)});
  EXPECT_EQ(documents, std::vector<json>{json::parse(R"({"clients": []})")});
}

TEST_F(MigrationTest, WritesStoredCopiesPrivately) {
  // Padding, doubled spaces, a trailing newline and a non-ASCII name in the legacy file, so a
  // byte-for-byte copy would not match the expected text.
  write_file(legacy(0) / "owner.json", "  {\"name\":\"Åsa\",  \"email\":\"a@x\"}\n");

  ASSERT_TRUE(migrate().has_value());

  // The copy is the parsed value written back with two-space indentation and keys in sorted order
  // ("email" before "name"), with no trailing newline; the non-ASCII text is kept as is.
  EXPECT_EQ(read_file(target() / "owner.json"),
            "{\n  \"email\": \"a@x\",\n  \"name\": \"Åsa\"\n}");
  // Owner-only access: 0600 for each stored file and 0700 for the workspace folder.
  EXPECT_EQ(permissions_of(target() / "owner.json"), 0600u);
  EXPECT_EQ(permissions_of(target()), 0700u);
}

TEST_F(MigrationTest, DoesNothingOnceTheTargetExists) {
  // An existing target, even an empty one, counts as already migrated.
  fs::create_directories(target());
  // This content would fail the migration if it were parsed; success therefore shows the legacy
  // folder is not read at all.
  write_file(legacy(0) / "owner.json", "damaged, but never read again");

  EXPECT_TRUE(migrate().has_value());
  // Only the pre-made empty folder is present; nothing was copied into it.
  EXPECT_EQ(tree_of(base()), (Tree{{"workspace", "<folder>"}}));
}

// ---------------------------------------------------------------------------
// The installation identifier kept beside the legacy data

struct IdCarryCase {
  std::string name;
  // Content of the installation id file in legacy(0); nullopt writes no file.
  std::optional<std::string> legacy_id_file;
  // An id file already in base before the migration runs; nullopt writes none.
  std::optional<std::string> base_id_file;
  // nullopt means the migration must succeed.
  std::optional<std::string> expected_error;
  std::optional<std::string> expected_base_id_file;  // nothing: no file
};

void PrintTo(const IdCarryCase& c, std::ostream* out) { *out << c.name; }

class IdCarryOver : public MigrationTest, public testing::WithParamInterface<IdCarryCase> {};

// Every case also writes an owner file, so a workspace is always renamed into place before the
// identifier is handled.
TEST_P(IdCarryOver, CopiesTheLegacyIdOnlyWhenTheBaseHasNone) {
  const IdCarryCase& c = GetParam();
  write_file(legacy(0) / "owner.json", kOwnerText);
  if (c.legacy_id_file) write_file(legacy(0) / kInstallationIdFileName, *c.legacy_id_file);
  if (c.base_id_file) write_file(base() / kInstallationIdFileName, *c.base_id_file);

  Status migrated = migrate();

  if (c.expected_error) {
    ASSERT_FALSE(migrated.has_value());
    EXPECT_EQ(migrated.error().text(), *c.expected_error);
  } else {
    EXPECT_TRUE(migrated.has_value()) << migrated.error().text();
  }
  // The identifier comes after the rename: the data is in place either way.
  EXPECT_TRUE(fs::exists(target() / "owner.json"));
  // After every case, the id file in base either holds exactly the expected text or does not
  // exist.
  const fs::path base_id = base() / kInstallationIdFileName;
  if (c.expected_base_id_file) {
    EXPECT_EQ(read_file(base_id), *c.expected_base_id_file);
  } else {
    EXPECT_FALSE(fs::exists(base_id));
  }
}

// A copied id is rewritten with indentation, while an id already in base is kept byte for byte. A
// malformed id, or one whose value is rejected, fails with kDamagedFileText and leaves no id file
// in base.
INSTANTIATE_TEST_SUITE_P(
    Ids, IdCarryOver,
    testing::Values(
        IdCarryCase{"Copied", R"({"id":"abc-123"})", std::nullopt, std::nullopt,
                    "{\n  \"id\": \"abc-123\"\n}"},
        IdCarryCase{"BaseKeepsItsOwn", R"({"id":"abc-123"})", R"({"id":"mine"})", std::nullopt,
                    R"({"id":"mine"})"},
        IdCarryCase{"NoneToCopy", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        IdCarryCase{"DamagedLegacyId", "{\"id\":", std::nullopt, kDamagedFileText,
                    std::nullopt},
        IdCarryCase{"UnusableLegacyId", R"({"id":"two words"})", std::nullopt,
                    kDamagedFileText, std::nullopt}),
    [](const auto& case_info) { return case_info.param.name; });

// ---------------------------------------------------------------------------

struct EnvironmentCase {
  // Value APPDATA takes for the test; nullopt means the variable is unset.
  std::string name;
  std::optional<std::string> appdata;
  // Expected folders as strings, in order.
  std::vector<std::string> expected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class LegacyFoldersFromEnvironment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(LegacyFoldersFromEnvironment, FollowAppdataInOrder) {
  const EnvironmentCase& c = GetParam();
  // Sets APPDATA to the case's value, or unsets it for nullopt, before the folders are computed.
  ScopedEnv appdata("APPDATA", c.appdata);

  std::vector<std::string> folders;
  for (const fs::path& folder : legacy_folders_from_environment()) {
    // Compared as strings, so the exact joined path text matters, not just path equivalence.
    folders.push_back(folder.string());
  }

  EXPECT_EQ(folders, c.expected);
}

// Only an absolute APPDATA yields folders, the two names in fixed order. An unset, empty or
// relative value yields none, so no folder relative to the working directory is ever searched.
INSTANTIATE_TEST_SUITE_P(
    Environments, LegacyFoldersFromEnvironment,
    testing::Values(
        EnvironmentCase{"Set", "/home/o/appdata",
                        {"/home/o/appdata/Orvane Bookings", "/home/o/appdata/orvane-bookings"}},
        EnvironmentCase{"Unset", std::nullopt, {}},
        EnvironmentCase{"Empty", "", {}},
        EnvironmentCase{"Relative", "appdata", {}}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace orvane
