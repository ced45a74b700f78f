/*
 * Checks what save_document writes for a booking document: the value or default each column gets,
 * the extension record built from extra keys, the shop settings text, and how absent or malformed
 * parts empty tables while the settings survive. The fixture's stored() snapshot gathers the
 * loaded document and both settings rows. expect_refused_and_unchanged saves a baseline, attempts
 * a save that must fail, and compares snapshots to show nothing changed. Refusals cover duplicate
 * ids, text that is not UTF-8, nesting too deep, a locked database and unusable paths.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/document_store.h"
#include "db_test_support.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::DatabaseTest;

// The extension record a save writes when the document has no records, roles, colours or waitlist:
// every member present with an empty value, keys in sorted order.
constexpr const char* kEmptyExtensions =
    R"({"appointmentMeta":{},"clientMeta":{},"roleColors":{},"roles":[],)"
    R"("serviceMeta":{},"staffMeta":{},"waitlist":[]})";

// Baseline with every collection filled and settings naming "Before", so a later save can be
// checked for what it replaced and what it kept.
json small_document() {
  return json::parse(R"({
    "settings": {"business": "Before"},
    "staff": [{"id": "s1", "name": "Ann"}, {"id": "s2", "name": "Ben"}],
    "services": [{"id": "v1", "name": "Cut", "duration": 30, "price": 10}],
    "clients": [{"id": "c1", "name": "Cleo", "passCode": "p1"}],
    "appointments": [{"id": "a1", "client": "Cleo", "date": "2030-01-01", "time": "10:00"}],
    "roles": ["Owner"], "waitlist": [{"id": "w1"}]
  })");
}

// Everything a save could change, as text: the loaded document and both
// settings rows.
struct StoredState {
  std::string document;
  // Empty when the row is absent, which then differs from a row holding any text at all.
  std::optional<std::string> shop_settings;
  std::optional<std::string> extensions;

  // Defaulted equality compares all three, so one comparison catches a change in the tables or in
  // either settings row.
  bool operator==(const StoredState&) const = default;
};

class DocumentSaveTest : public DatabaseTest {
 protected:
  StoredState stored() const {
    const std::optional<json> document = load();
    return {document ? document->dump() : "<none>", setting(kShopSettingsKey),
            setting(kExtensionsKey)};
  }

  // Saves the baseline first so there is stored data a failed save could damage. It then calls
  // save_document directly to get its Status, which must fail with exactly the given text. The
  // snapshot must stay equal, so whatever the attempted document changed must have been rolled
  // back.
  void expect_refused_and_unchanged(const json& document, const std::string& error) const {
    save(small_document());
    const StoredState before = stored();
    const Status saved = save_document(database(), document);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(), error);
    EXPECT_EQ(stored(), before);
  }
};

// One record saved alone, and the value its column then holds, as
// "<SQLite type>:<value>".
struct ColumnDefaultCase {
  std::string name;
  std::string collection;
  std::string record;
  std::string column;
  // Compared as typeof(column) || ':' || column, so a value of the wrong SQLite type fails even
  // when it prints the same.
  std::string stored;
};

// Prints only the name, so failure messages show the case rather than every field.
void PrintTo(const ColumnDefaultCase& c, std::ostream* out) { *out << c.name; }

class ColumnValueTest : public DatabaseTest,
                        public ::testing::WithParamInterface<ColumnDefaultCase> {};

// The document holds only this collection, so its table gets one row and single_value reads that
// record's column.
TEST_P(ColumnValueTest, StoresTheValueOrTheDefault) {
  const ColumnDefaultCase& c = GetParam();
  save({{c.collection, json::array({json::parse(c.record)})}});
  EXPECT_EQ(single_value("SELECT typeof(" + c.column + ") || ':' || " + c.column + " FROM " +
                         c.collection),
            c.stored);
}

// Traced: duration 45.5, text "30" and a number past the signed 64-bit range all fall back to 60,
// while -15 and both 64-bit limits are kept. Price 12 becomes real 12.0, but text "12" becomes
// 0.0. Active counts only a JSON boolean, so 0 gives 1. card_code takes passCode whenever it is
// text, even empty, and cardCode otherwise. A numeric id is stored as empty text, and an element
// that is not an object still gets a row of defaults.
INSTANTIATE_TEST_SUITE_P(
    Rules, ColumnValueTest,
    ::testing::Values(
        ColumnDefaultCase{"StatusMissing", "appointments", "{}", "status", "text:Confirmed"},
        ColumnDefaultCase{"StatusNotText", "appointments", R"({"status": 1})", "status",
                          "text:Confirmed"},
        ColumnDefaultCase{"ClientNull", "appointments", R"({"client": null})", "client", "text:"},
        ColumnDefaultCase{"DurationFraction", "appointments", R"({"duration": 45.5})", "duration",
                          "integer:60"},
        ColumnDefaultCase{"DurationExponent", "appointments", R"({"duration": 6e1})", "duration",
                          "integer:60"},
        ColumnDefaultCase{"DurationText", "appointments", R"({"duration": "30"})", "duration",
                          "integer:60"},
        ColumnDefaultCase{"DurationNegative", "appointments", R"({"duration": -15})", "duration",
                          "integer:-15"},
        ColumnDefaultCase{"DurationLargest", "appointments", R"({"duration": 9223372036854775807})",
                          "duration", "integer:9223372036854775807"},
        ColumnDefaultCase{"DurationSmallest", "appointments",
                          R"({"duration": -9223372036854775808})", "duration",
                          "integer:-9223372036854775808"},
        ColumnDefaultCase{"DurationBeyondRange", "appointments",
                          R"({"duration": 9223372036854775808})", "duration", "integer:60"},
        ColumnDefaultCase{"PriceText", "appointments", R"({"price": "12"})", "price", "real:0.0"},
        ColumnDefaultCase{"PriceInteger", "appointments", R"({"price": 12})", "price", "real:12.0"},
        ColumnDefaultCase{"DepositFraction", "appointments", R"({"deposit": 2.5})", "deposit",
                          "real:2.5"},
        ColumnDefaultCase{"ServiceDurationFraction", "services", R"({"duration": 45.5})",
                          "duration", "integer:60"},
        ColumnDefaultCase{"ServiceCategoryMissing", "services", "{}", "category", "text:"},
        ColumnDefaultCase{"ColorMissing", "staff", "{}", "color", "text:#6366f1"},
        ColumnDefaultCase{"ActiveMissing", "staff", "{}", "active", "integer:1"},
        ColumnDefaultCase{"ActiveNotBoolean", "staff", R"({"active": 0})", "active", "integer:1"},
        ColumnDefaultCase{"ActiveFalse", "staff", R"({"active": false})", "active", "integer:0"},
        ColumnDefaultCase{"RegularMissing", "clients", "{}", "regular", "integer:0"},
        ColumnDefaultCase{"RegularText", "clients", R"({"regular": "true"})", "regular",
                          "integer:0"},
        ColumnDefaultCase{"RegularTrue", "clients", R"({"regular": true})", "regular", "integer:1"},
        ColumnDefaultCase{"EmptyPassCodeBeatsCardCode", "clients",
                          R"({"passCode": "", "cardCode": "K"})", "card_code", "text:"},
        ColumnDefaultCase{"CardCodeWhenNoPassCode", "clients", R"({"cardCode": "K"})", "card_code",
                          "text:K"},
        ColumnDefaultCase{"CardCodeWhenPassCodeNotText", "clients",
                          R"({"passCode": 5, "cardCode": "K"})", "card_code", "text:K"},
        ColumnDefaultCase{"NumberIdStoredEmpty", "staff", R"({"id": 7})", "id", "text:"},
        ColumnDefaultCase{"ElementNotAnObject", "appointments", "5", "status", "text:Confirmed"}),
    [](const auto& param_info) { return param_info.param.name; });

// Only records with text ids get an entry, so staff id 7 and its photo leave none. Each entry
// lists every key its collection keeps, null where the record lacks it, and drops others such as
// name or extra. cardCode appears in no entry. roles, absent here, is written as an empty list
// beside the copied roleColors.
TEST_F(DocumentSaveTest, ExtensionRecordHoldsEveryExtraKeyOfRecordsWithTextIds) {
  save(json::parse(R"({
    "staff": [{"id": "s1", "name": "Ann", "employeeCode": "EMP-0001"},
              {"id": 7, "name": "No text id", "photo": "x"}],
    "clients": [{"id": "c1", "cardCode": "K", "phone": "1"}],
    "services": [{"id": "v1", "pricingMode": "fixed", "extra": 1}],
    "appointments": [{"id": "a1", "email": "e@x"}],
    "roleColors": {"Owner": "#000000"}
  })"));
  EXPECT_EQ(setting(kExtensionsKey),
            R"({"appointmentMeta":{"a1":{"addressLine1":null,"addressLine2":null,"city":null,)"
            R"("email":"e@x","gender":null,"nic":null,"phone":null,"postalCode":null}},)"
            R"("clientMeta":{"c1":{"addressLine1":null,"addressLine2":null,"barcodeCode":null,)"
            R"("city":null,"email":null,"gender":null,"nic":null,"passCode":null,"phone":"1",)"
            R"("postalCode":null}},)"
            R"("roleColors":{"Owner":"#000000"},"roles":[],)"
            R"("serviceMeta":{"v1":{"baseDuration":null,"basePrice":null,"pricingMode":"fixed"}},)"
            R"("staffMeta":{"s1":{"availability":null,"employeeCode":"EMP-0001","photo":null}},)"
            R"("waitlist":[]})");
}

// The expected text has keys sorted at every depth, no spaces outside strings, and the non-ASCII
// letter written as itself rather than escaped.
TEST_F(DocumentSaveTest, ShopSettingsAreStoredCompactWithSortedKeys) {
  save(json::parse(R"({"settings": {"b": [1, {"d": 2, "c": "é"}], "a": "x y"}})"));
  EXPECT_EQ(setting(kShopSettingsKey), R"({"a":"x y","b":[1,{"c":"é","d":2}]})");
}

// Without a settings member the stored shop settings survive, while every other part is replaced
// by what the document holds. Staff becomes the single s3, and appointments and roles, now absent,
// become empty. Clients still has one record because next carries it again.
TEST_F(DocumentSaveTest, DocumentWithoutSettingsReplacesAllElseAndKeepsTheSettings) {
  save(small_document());
  json next = small_document();
  next.erase("settings");
  next["staff"] = {{{"id", "s3"}, {"name", "Cy"}}};
  next.erase("appointments");
  next.erase("roles");
  save(next);
  const std::optional<json> loaded = load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at("settings"), json({{"business", "Before"}}));
  EXPECT_EQ(loaded->at("staff").size(), 1u);
  EXPECT_EQ(loaded->at("staff").at(0).at("id"), "s3");
  EXPECT_EQ(loaded->at("appointments"), json::array());
  EXPECT_EQ(loaded->at("roles"), json::array());
  EXPECT_EQ(loaded->at("clients").size(), 1u);
}

// Each value follows a fresh baseline save, so every one starts from full tables, and SCOPED_TRACE
// names the value in any failure. The extension record resets to kEmptyExtensions while the shop
// settings keep "Before".
TEST_F(DocumentSaveTest, ValueThatIsNoObjectEmptiesTheTablesAndKeepsTheSettings) {
  for (const json& document : {json(5), json::array({1, 2}), json(nullptr)}) {
    SCOPED_TRACE(document.dump());
    save(small_document());
    save(document);
    EXPECT_EQ(setting(kExtensionsKey), kEmptyExtensions);
    EXPECT_EQ(setting(kShopSettingsKey), R"({"business":"Before"})");
    for (const char* table : {"appointments", "clients", "staff", "services"}) {
      EXPECT_EQ(single_value(std::string("SELECT count(*) FROM ") + table), "0") << table;
    }
  }
}

// Only the collection given an object is emptied; staff keeps the baseline's two records.
TEST_F(DocumentSaveTest, CollectionThatIsNoArrayEmptiesItsTable) {
  save(small_document());
  json next = small_document();
  next["appointments"] = {{"id", "a1"}};
  save(next);
  EXPECT_EQ(single_value("SELECT count(*) FROM appointments"), "0");
  EXPECT_EQ(single_value("SELECT count(*) FROM staff"), "2");
}

// A row the table refuses rolls back the whole save.
struct DuplicateIdCase {
  std::string name;
  std::string collection;
  json records;
  // The exact text SQLite reports for the refused row, which the save passes on unchanged.
  std::string error;
};

void PrintTo(const DuplicateIdCase& c, std::ostream* out) { *out << c.name; }

class DuplicateIdTest : public DocumentSaveTest,
                        public ::testing::WithParamInterface<DuplicateIdCase> {};

// Settings and roles change too, so the snapshot comparison shows the rollback reaches the
// settings rows as well as the tables written before the refused row.
TEST_P(DuplicateIdTest, RollsBackTheWholeSaveWithTheDatabaseText) {
  json next = small_document();
  next["settings"] = {{"business", "After"}};
  next["roles"] = {"Changed"};
  next[GetParam().collection] = GetParam().records;
  expect_refused_and_unchanged(next, GetParam().error);
}

// In the last case, a record without an id and one with a numeric id are both stored with an empty
// id, so the second collides with the first.
INSTANTIATE_TEST_SUITE_P(
    Collections, DuplicateIdTest,
    ::testing::Values(DuplicateIdCase{"SameStaffId",
                                      "staff",
                                      {{{"id", "s9"}, {"name", "A"}},
                                       {{"id", "s9"}, {"name", "B"}}},
                                      "UNIQUE constraint failed: staff.id"},
                      // The last table written: everything before it must be undone too.
                      DuplicateIdCase{"SameServiceId",
                                      "services",
                                      {{{"id", "v1"}}, {{"id", "v1"}}},
                                      "UNIQUE constraint failed: services.id"},
                      DuplicateIdCase{"TwoClientsWithoutTextId",
                                      "clients",
                                      {{{"name", "A"}}, {{"id", 3}, {"name", "B"}}},
                                      "UNIQUE constraint failed: clients.id"}),
    [](const auto& param_info) { return param_info.param.name; });

// A std::string holds any bytes, so nlohmann keeps the bad sequence until the save checks the
// text. The refusal comes before any row is written.
TEST_F(DocumentSaveTest, TextThatIsNotUtf8IsRefusedBeforeStoring) {
  json next = small_document();
  next["staff"][0]["name"] = "bad \xC3\x28";
  expect_refused_and_unchanged(next, kInvalidUtf8Text);
}

// Starting from an empty array, each pass wraps it once more, so deep nests kMaxStoredDepth + 1
// arrays. It then sits inside the document object, past the depth the save accepts.
TEST_F(DocumentSaveTest, NestingTooDeepIsRefusedBeforeStoring) {
  json deep = json::array();
  for (int level = 0; level < kMaxStoredDepth; ++level) deep = json::array({std::move(deep)});
  json next = small_document();
  next["waitlist"] = std::move(deep);
  expect_refused_and_unchanged(next, kTooDeepText);
}

// BEGIN IMMEDIATE on a second connection takes the write lock, so the save cannot write and fails
// with SQLite's lock text. The holder rolls back inside the block, releasing the lock before the
// snapshot is compared.
TEST_F(DocumentSaveTest, LockedDatabaseFailsAfterWaitingAndKeepsTheDocument) {
  save(small_document());
  const StoredState before = stored();
  {
    Connection holder = connect();
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE").has_value());
    json next = small_document();
    next["settings"] = {{"business", "After"}};
    const Status saved = save_document(database(), next);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(), "database is locked");
    ASSERT_TRUE(holder.execute("ROLLBACK").has_value());
  }
  EXPECT_EQ(stored(), before);
}

TEST_F(DocumentSaveTest, OpenFailuresAreAnsweredUnchanged) {
  // Turns a success into a sentinel text, so a call that wrongly succeeds fails the comparison
  // instead of reading error() from a value.
  auto error_of = [](const auto& result) {
    return result ? std::string("<succeeded>") : std::string(result.error().text());
  };
  // An empty path, a relative file name and the root directory each get the same refusal from
  // saving, loading and reading a setting.
  EXPECT_EQ(error_of(save_document("", small_document())), kInvalidDatabasePathText);
  EXPECT_EQ(error_of(load_document(fs::path("bookings.db"))), kInvalidDatabasePathText);
  EXPECT_EQ(error_of(read_setting("/", kExtensionsKey)), kInvalidDatabasePathText);
}

}  // namespace
}  // namespace orvane
