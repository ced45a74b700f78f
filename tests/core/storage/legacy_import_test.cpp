// The import of a workspace's bookings.json into an empty database: once,
// only a copy that passes validation and that the store takes, and never
// touching the copy itself.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "db/database.h"
#include "db/document_store.h"
#include "storage/compact_size.h"
#include "storage/legacy_import.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::valid_document;
using testing_support::write_file;

class LegacyImport : public testing::Test {
 protected:
  fs::path workspace() const { return folder_.path() / "workspace"; }
  fs::path database() const { return workspace() / kDatabaseFileName; }
  fs::path copy() const { return workspace() / kBookingsCopyFileName; }

  // Runs the migration on the fixture's database and workspace. Several tests call it twice to
  // show that a second run changes nothing.
  Status import() const { return migrate_legacy_document(database(), workspace()); }

  // Answers nullopt both when the database holds no document and when loading fails. A failed load
  // is still recorded by the EXPECT, so a test comparing with nullopt cannot pass by accident.
  std::optional<json> stored() const {
    Result<std::optional<json>> document = load_document(database());
    EXPECT_TRUE(document.has_value()) << document.error().text();
    return document ? *document : std::nullopt;
  }

 private:
  // A fresh TempFolder per test, so the database and the copy start out absent and no test sees
  // another's files.
  TempFolder folder_;
};

TEST_F(LegacyImport, WithoutACopyNothingHappensAndNoDatabaseAppears) {
  // The database's absence is checked on disk directly, not through stored().
  ASSERT_TRUE(import().has_value());
  EXPECT_FALSE(fs::exists(database()));
}

TEST_F(LegacyImport, AValidCopyIsStoredOnceAndLeftAsItIs) {
  // The copy is written indented, so the byte-for-byte comparison below catches any rewrite of its
  // whitespace as well as of its values.
  const std::string text = valid_document().dump(2);
  write_file(copy(), text);

  ASSERT_TRUE(import().has_value());
  const std::optional<json> first = stored();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)["appointments"][0]["id"], "a1");
  EXPECT_EQ((*first)["waitlist"], valid_document()["waitlist"]);
  EXPECT_EQ(read_file(copy()), text);

  // The second copy differs only in the business name. Because a document is already stored, the
  // stored document must stay equal to the first import's, not take the new name.
  json changed = valid_document();
  changed["settings"]["business"] = "Another business";
  write_file(copy(), changed.dump());
  ASSERT_TRUE(import().has_value());
  EXPECT_EQ(stored(), first);
}

TEST_F(LegacyImport, ADatabaseThatHoldsADocumentWins) {
  json held = valid_document();
  held["settings"]["business"] = "Held";
  // A document saved beforehand stands for a database that already holds one. The copy written
  // after it lacks the "Held" name, so any import would show in the comparison.
  ASSERT_TRUE(save_document(database(), held).has_value());
  const std::optional<json> before = stored();
  write_file(copy(), valid_document().dump());

  ASSERT_TRUE(import().has_value());
  EXPECT_EQ(stored(), before);
}

TEST_F(LegacyImport, ADatabaseThatCannotBeOpenedIsReported) {
  write_file(copy(), valid_document().dump());
  fs::create_directories(database());  // a folder where the file belongs

  const Status imported = import();
  ASSERT_FALSE(imported.has_value());
  // rfind with position 0 only matches at the start, so this checks the error begins with
  // kCannotOpenDatabasePrefix and leaves whatever follows it free.
  EXPECT_EQ(imported.error().text().rfind(kCannotOpenDatabasePrefix, 0), 0u)
      << imported.error().text();
}

// A copy an older installation wrote may hold values a save refuses because
// a column cannot keep them as written; they are stored in the form the
// store keeps (storable_form.h), with every other value, and the copy stays.
TEST_F(LegacyImport, ValuesTheColumnsCannotKeepAsWrittenAreStoredInTheStoresForm) {
  json written = valid_document();
  written["appointments"][0]["price"] = "10";
  written["appointments"][0]["duration"] = 45.5;
  written["clients"][0]["id"] = 17;
  written["staff"].push_back(json::parse(
      R"({"employeeCode": "EMP-0003", "name": "Temp", "role": "Employee", "photo": null})"));
  const std::string text = written.dump(2);
  write_file(copy(), text);

  ASSERT_TRUE(import().has_value());
  const std::optional<json> document = stored();
  ASSERT_TRUE(document.has_value());
  const json& appointment = (*document)["appointments"][0];
  // Compared through dump() so the number form counts: "10.0" shows the text price became a
  // floating value, and "46" shows 45.5 rounded up to a whole duration.
  EXPECT_EQ(appointment["price"].dump(), "10.0");
  EXPECT_EQ(appointment["duration"].dump(), "46");
  // Phone and gender come unchanged from valid_document, showing that converting some fields of a
  // record keeps its other fields.
  EXPECT_EQ(appointment["phone"], "0771234567");
  EXPECT_EQ((*document)["clients"][0]["id"], "17");
  EXPECT_EQ((*document)["clients"][0]["gender"], "female");
  // Employees come back by name.
  EXPECT_EQ((*document)["staff"][0]["id"], "imported-1");
  EXPECT_EQ((*document)["staff"][0]["employeeCode"], "EMP-0003");
  EXPECT_EQ(read_file(copy()), text);
}

// One copy text the import must decline. The label names the case in test output.
struct RefusedCopy {
  const char* label;
  std::string text;
};

// Lets gtest print the label instead of the whole copy text when a case fails.
void PrintTo(const RefusedCopy& copy, std::ostream* out) { *out << copy.label; }

// Reuses the import fixture, so each parameter gets its own folder.
class RefusedCopies : public LegacyImport, public testing::WithParamInterface<RefusedCopy> {};

TEST_P(RefusedCopies, AreNotImportedAndStayByteForByte) {
  write_file(copy(), GetParam().text);

  // A refused copy is not an error: the import still reports success, it just stores nothing.
  ASSERT_TRUE(import().has_value());
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(read_file(copy()), GetParam().text);
  // Nothing was stored, so the next call tries again with the same result.
  ASSERT_TRUE(import().has_value());
  EXPECT_EQ(stored(), std::nullopt);
}

// The valid document with the value at the JSON pointer set to `value`, so each refused copy
// differs from an accepted one in a single place.
std::string with(const std::string& pointer, const json& value) {
  return testing_support::patched(valid_document(), pointer, value).dump(2);
}

// The note alone holds kStorageLimitBytes characters, so the whole document, with its other fields
// and its JSON syntax, is larger than the limit.
std::string over_the_limit() {
  return with("/settings/note", std::string(kStorageLimitBytes, 'x'));
}

// The empty first argument gives the cases no prefix. The last case repeats the first client as
// the second, a copy the store refuses. It shows a store refusal is handled like a failed check:
// no document, no error.
INSTANTIATE_TEST_SUITE_P(
    , RefusedCopies,
    testing::Values(
        RefusedCopy{"damaged", R"({"settings": {"business": )"},
        RefusedCopy{"not an object", "[1, 2, 3]"},
        RefusedCopy{"services not an array", with("/services", json::object())},
        RefusedCopy{"settings not an object", with("/settings", "My business")},
        RefusedCopy{"a customer field too long", with("/clients/0/phone", std::string(41, '1'))},
        RefusedCopy{"a customer field not a text", with("/appointments/0/gender", 7)},
        RefusedCopy{"a record that is not an object", with("/staff/0", "Workspace owner")},
        RefusedCopy{"over the storage limit", over_the_limit()},
        RefusedCopy{"two clients with one id (refused by the store)",
                    with("/clients/1", valid_document()["clients"][0])}));

}  // namespace
}  // namespace orvane
