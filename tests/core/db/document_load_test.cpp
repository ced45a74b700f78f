/*
 * Tests `load_document` against what `save_document` stored, and against rows and records written
 * directly with SQL. The expected document spells out the load's rules. Records come back in the
 * store's order rather than the saved order. Column defaults fill missing values, extra keys
 * return from the extension record, and keys that are neither a column nor a listed extra are
 * dropped. Other tests cover which rows make a document at all, stored values of a type the writer
 * never produces, damaged JSON records, a save that commits during a load, and that reading leaves
 * the files untouched.
 */
#include <sqlite3.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/document_store.h"
#include "db_test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::DatabaseTest;

// `given` with every key of `keys` it lacks added as null.
json with_nulls(json given, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // Keys already present are kept as given; only the missing ones become null.
    if (!given.contains(key)) given[key] = nullptr;
  }
  return given;
}

// Contact and address keys that clients and appointments carry outside their table columns. After
// a save and a load, each key is null when the record lacked it.
const std::vector<std::string> kDetails{"phone",        "email",        "nic",  "gender",
                                        "addressLine1", "addressLine2", "city", "postalCode"};

// Clients carry `passCode` and `barcodeCode` as extras as well as the detail keys.
std::vector<std::string> client_extras() {
  std::vector<std::string> keys{"passCode", "barcodeCode"};
  keys.insert(keys.end(), kDetails.begin(), kDetails.end());
  return keys;
}

// `at("id")` throws on a record without an id, which fails the test rather than skipping the
// record.
std::vector<std::string> ids_of(const json& records) {
  std::vector<std::string> ids;
  for (const json& record : records) ids.push_back(record.at("id"));
  return ids;
}

// Records are saved out of order and carry keys that no column or extra list holds (`notKept`,
// `notADocumentKey`). One staff name reads as an SQL statement, to show that values are stored as
// given and not run.
json saved_document() {
  return json::parse(R"({
    "settings": {"business": "Studio", "currency": "LKR", "hours": [{"closed": true}]},
    "staff": [
      {"id": "s2", "name": "zoe", "role": "Employee", "employeeCode": "EMP-0002",
       "photo": "data:image/png;base64,AAAA", "color": "#112233", "active": false,
       "availability": {"useBusinessHours": true, "bufferMinutes": 0, "timeOff": []},
       "notKept": 1},
      {"id": "s1", "name": "Ann'); DROP TABLE staff; --", "role": "Owner"}
    ],
    "services": [
      {"id": "v2", "name": "consult", "duration": 45, "price": 12.5,
       "pricingMode": "duration", "baseDuration": 30, "basePrice": 10},
      {"id": "v1", "name": "Appointment", "duration": 30, "price": 0}
    ],
    "clients": [
      {"id": "c2", "name": "Émile", "contact": "555 1234", "phone": "555 1234",
       "gender": "other", "regular": true, "passCode": "p-1", "barcodeCode": "b-1",
       "cardCode": "old"},
      {"id": "c3", "name": "alice", "notes": "VIP", "passCode": "", "cardCode": "older"},
      {"id": "c1", "name": "Bob", "cardCode": "legacy"}
    ],
    "appointments": [
      {"id": "a3", "client": "Bob", "clientId": "c1", "service": "Appointment", "staff": "s1",
       "date": "2030-01-02", "time": "09:00", "duration": 30, "price": 0, "deposit": 0,
       "status": "Pending", "phone": "0771234567"},
      {"id": "a2", "client": "alice", "service": "consult", "staff": "s2",
       "date": "2030-01-01", "time": "14:00", "duration": 45, "price": 12.5, "deposit": 2},
      {"id": "a1", "client": "Émile", "contact": "555 1234", "service": "consult",
       "staff": "s2", "date": "2030-01-01", "time": "09:30", "notes": "first visit"}
    ],
    "roles": ["Owner", "Manager", "Employee", "Stylist"],
    "roleColors": {"Stylist": "#abcdef"},
    "waitlist": [{"id": "w1", "client": "Bob", "createdAt": "2030-01-01T00:00:00.000Z"}],
    "notADocumentKey": true
  })");
}

// The clients come back as Bob, alice, Émile, which is byte order of the names ('B' < 'a' < 'É'),
// not their ids. The appointments come back ordered by date, then time.
json expected_loaded_document() {
  json document = json::object();
  // `settings` and `waitlist` come back exactly as saved.
  document["settings"] = saved_document()["settings"];
  // s2 keeps its extras and loses `notKept`. s1 gets the column defaults `#6366f1` and active
  // true, and null for each staff extra it lacked.
  document["staff"] = {
      with_nulls({{"id", "s1"},
                  {"name", "Ann'); DROP TABLE staff; --"},
                  {"role", "Owner"},
                  {"color", "#6366f1"},
                  {"active", true}},
                 {"employeeCode", "photo", "availability"}),
      {{"id", "s2"},
       {"name", "zoe"},
       {"role", "Employee"},
       {"color", "#112233"},
       {"active", false},
       {"employeeCode", "EMP-0002"},
       {"photo", "data:image/png;base64,AAAA"},
       {"availability",
        {{"useBusinessHours", true}, {"bufferMinutes", 0}, {"timeOff", json::array()}}}},
  };
  // A price of 0 returns as 0.0 because the column is REAL, while `duration` stays an integer.
  document["services"] = {
      with_nulls({{"id", "v1"},
                  {"name", "Appointment"},
                  {"category", ""},
                  {"duration", 30},
                  {"price", 0.0}},
                 {"pricingMode", "baseDuration", "basePrice"}),
      {{"id", "v2"},
       {"name", "consult"},
       {"category", ""},
       {"duration", 45},
       {"price", 12.5},
       {"pricingMode", "duration"},
       {"baseDuration", 30},
       {"basePrice", 10}},
  };
  // `cardCode` follows `passCode` whenever `passCode` is present, even when it is empty: c2 "old"
  // becomes "p-1" and c3 "older" becomes "". Only c1, which has no `passCode`, keeps its saved
  // "legacy".
  document["clients"] = {
      with_nulls({{"id", "c1"},
                  {"name", "Bob"},
                  {"contact", ""},
                  {"notes", ""},
                  {"cardCode", "legacy"},
                  {"regular", false}},
                 client_extras()),
      with_nulls({{"id", "c3"},
                  {"name", "alice"},
                  {"contact", ""},
                  {"notes", "VIP"},
                  {"cardCode", ""},
                  {"regular", false},
                  {"passCode", ""}},
                 client_extras()),
      with_nulls({{"id", "c2"},
                  {"name", "Émile"},
                  {"contact", "555 1234"},
                  {"notes", ""},
                  {"cardCode", "p-1"},
                  {"regular", true},
                  {"passCode", "p-1"},
                  {"barcodeCode", "b-1"},
                  {"phone", "555 1234"},
                  {"gender", "other"}},
                 client_extras()),
  };
  // a1 lacked a duration and a status, so it gets 60 and "Confirmed". a3 keeps "Pending" and its
  // phone extra. A missing `clientId` reads as "".
  document["appointments"] = {
      with_nulls({{"id", "a1"},
                  {"clientId", ""},
                  {"client", "Émile"},
                  {"contact", "555 1234"},
                  {"service", "consult"},
                  {"staff", "s2"},
                  {"date", "2030-01-01"},
                  {"time", "09:30"},
                  {"duration", 60},
                  {"price", 0.0},
                  {"deposit", 0.0},
                  {"status", "Confirmed"},
                  {"notes", "first visit"}},
                 kDetails),
      with_nulls({{"id", "a2"},
                  {"clientId", ""},
                  {"client", "alice"},
                  {"contact", ""},
                  {"service", "consult"},
                  {"staff", "s2"},
                  {"date", "2030-01-01"},
                  {"time", "14:00"},
                  {"duration", 45},
                  {"price", 12.5},
                  {"deposit", 2.0},
                  {"status", "Confirmed"},
                  {"notes", ""}},
                 kDetails),
      with_nulls({{"id", "a3"},
                  {"clientId", "c1"},
                  {"client", "Bob"},
                  {"contact", ""},
                  {"service", "Appointment"},
                  {"staff", "s1"},
                  {"date", "2030-01-02"},
                  {"time", "09:00"},
                  {"duration", 30},
                  {"price", 0.0},
                  {"deposit", 0.0},
                  {"status", "Pending"},
                  {"notes", ""},
                  {"phone", "0771234567"}},
                 kDetails),
  };
  // Roles and role colours return from the extension record as saved. `notADocumentKey` is gone.
  document["roles"] = {"Owner", "Manager", "Employee", "Stylist"};
  document["roleColors"] = {{"Stylist", "#abcdef"}};
  document["waitlist"] = saved_document()["waitlist"];
  return document;
}

using DocumentLoadTest = DatabaseTest;

TEST_F(DocumentLoadTest, RoundTripKeepsTheDocumentInStoredOrder) {
  save(saved_document());
  const std::optional<json> loaded = load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, expected_loaded_document());
  // Equality would let 0 and 0.0 pass for each other.
  EXPECT_TRUE(loaded->at("appointments").at(0).at("price").is_number_float());
  // The integer check is the counterpart of the float check above: a whole-number duration must
  // not come back as a real.
  EXPECT_TRUE(loaded->at("services").at(1).at("duration").is_number_integer());
  // The staff table still exists after saving a name that reads as a DROP statement.
  EXPECT_EQ(single_value("SELECT count(*) FROM sqlite_master WHERE name = 'staff'"), "1");
}

TEST_F(DocumentLoadTest, SavingTheLoadedDocumentAgainChangesNothing) {
  save(saved_document());
  const std::optional<json> first = load();
  ASSERT_TRUE(first.has_value());
  // Saving the loaded document and loading it again gives an equal document. The defaults and
  // nulls the load added therefore survive a save unchanged.
  save(*first);
  EXPECT_EQ(load(), first);
}

TEST_F(DocumentLoadTest, FreshDatabaseHoldsNoDocument) {
  // With no rows and no records the load gives nullopt, not an empty document, yet the open still
  // creates the file.
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(setting(kExtensionsKey), std::nullopt);
  EXPECT_TRUE(fs::exists(database()));
}

TEST_F(DocumentLoadTest, ExtensionRecordAloneIsNoDocument) {
  // `roles` and an empty staff list fill only the extension record, and that record alone does not
  // make a document. It is written with all seven keys, empty ones included, in sorted key order.
  save({{"roles", {"Stylist"}}, {"staff", json::array()}});
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(setting(kExtensionsKey),
            R"({"appointmentMeta":{},"clientMeta":{},"roleColors":{},"roles":["Stylist"],)"
            R"("serviceMeta":{},"staffMeta":{},"waitlist":[]})");
}

TEST_F(DocumentLoadTest, ShopSettingsRowAloneIsADocumentWithEmptyCollections) {
  // A `shop_settings` row alone is enough for a document. Every collection then comes back empty.
  execute(R"(INSERT INTO settings (key, value) VALUES ('shop_settings', '{"business":"B"}'))");
  const json expected = {{"settings", {{"business", "B"}}}, {"appointments", json::array()},
                         {"clients", json::array()},        {"staff", json::array()},
                         {"services", json::array()},       {"roles", json::array()},
                         {"roleColors", json::object()},    {"waitlist", json::array()}};
  EXPECT_EQ(load(), expected);
}

TEST_F(DocumentLoadTest, RowsWithoutShopSettingsGiveEmptySettings) {
  // A row in any table is also enough, with settings defaulting to an empty object.
  execute("INSERT INTO services (id, name) VALUES ('v1', 'Cut')");
  const std::optional<json> loaded = load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at("settings"), json::object());
  EXPECT_EQ(ids_of(loaded->at("services")), std::vector<std::string>{"v1"});
}

TEST_F(DocumentLoadTest, SettingsOfAnyTypeComeBackAsStored) {
  // `settings` is stored as whatever JSON value it is, so an array survives the round trip.
  save({{"settings", {1, "two", nullptr}}});
  EXPECT_EQ(load()->at("settings"), json({1, "two", nullptr}));
}

TEST_F(DocumentLoadTest, StoredIntegersReadAsFlagsAndInfinityAsNull) {
  // These rows bypass the store. 2 reads as true and 0 as false. 9e999 is too large for a double
  // and is stored as infinity, which returns as null.
  execute(
      "INSERT INTO clients (id, name, regular) VALUES ('c1', 'Ann', 2);"
      "INSERT INTO staff (id, name, active) VALUES ('s1', 'Ben', 0);"
      "INSERT INTO services (id, name, price) VALUES ('v1', 'Cut', 9e999);");
  const std::optional<json> loaded = load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at("clients").at(0).at("regular"), true);
  EXPECT_EQ(loaded->at("staff").at(0).at("active"), false);
  EXPECT_TRUE(loaded->at("services").at(0).at("price").is_null());
}

TEST_F(DocumentLoadTest, ExtensionRecordOfAnotherShapeAddsNothing) {
  // The meta entries here are not objects keyed by id. So staff and clients keep only their column
  // keys (5 and 6), `roles` passes through as stored even though it is a string, and the missing
  // `waitlist` becomes an empty array.
  execute(
      "INSERT INTO staff (id, name) VALUES ('s1', 'Ann');"
      "INSERT INTO clients (id, name) VALUES ('c1', 'Bob');"
      R"(INSERT INTO settings (key, value) VALUES ('booking_extensions',)"
      R"('{"staffMeta":[1],"clientMeta":{"c1":5},"roles":"x"}'))");
  const std::optional<json> loaded = load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at("staff").at(0).size(), 5u);
  EXPECT_EQ(loaded->at("clients").at(0).size(), 6u);
  EXPECT_EQ(loaded->at("roles"), "x");
  EXPECT_EQ(loaded->at("waitlist"), json::array());
}

TEST_F(DocumentLoadTest, ExtraKeysOfTheEntryReplaceColumnKeysOnlyWhenListed) {
  // A meta entry can set an extra (`phone`) or null one (`passCode`). Its `name` key is not a
  // listed client extra, so the column value "Bob" wins. Only keys present in the entry are added,
  // so `email` stays absent.
  execute(
      "INSERT INTO clients (id, name, card_code) VALUES ('c1', 'Bob', 'K');"
      R"(INSERT INTO settings (key, value) VALUES ('booking_extensions',)"
      R"('{"clientMeta":{"c1":{"passCode":null,"name":"Mallory","phone":"1"}}}'))");
  const std::optional<json> loaded = load();
  ASSERT_TRUE(loaded.has_value());
  const json& client = loaded->at("clients").at(0);
  EXPECT_EQ(client.at("name"), "Bob");
  EXPECT_TRUE(client.at("passCode").is_null());
  EXPECT_EQ(client.at("phone"), "1");
  EXPECT_FALSE(client.contains("email"));
}

// A column value the writer never stores fails the whole load.
struct WrongTypeCase {
  std::string name;
  std::string insert;
  std::string column;
};

void PrintTo(const WrongTypeCase& c, std::ostream* out) { *out << c.name; }

class WrongColumnTypeTest : public DatabaseTest,
                            public ::testing::WithParamInterface<WrongTypeCase> {};

TEST_P(WrongColumnTypeTest, FailsTheLoadNamingTheColumn) {
  // A well-formed document around the bad value: the load must not hand it
  // out without the bad record.
  save(saved_document());
  execute(GetParam().insert);
  Result<std::optional<json>> loaded = load_document(database());
  ASSERT_FALSE(loaded.has_value());
  // The error is the fixed prefix followed by table.column, for example the prefix followed by
  // "services.price".
  EXPECT_EQ(loaded.error().text(), kWrongValueTypePrefix + GetParam().column);
}

// Each case stores a value the writer never produces for that column: a real in an integer column,
// text in a real or flag column, a blob where text belongs, a cast value in notes, or a blob
// settings record.
INSTANTIATE_TEST_SUITE_P(
    Columns, WrongColumnTypeTest,
    ::testing::Values(
        WrongTypeCase{"RealDuration",
                      "INSERT INTO appointments (id, client, service, staff, date, time, "
                      "duration) VALUES ('x', 'c', 's', 't', '2030-01-01', '10:00', 1.5)",
                      "appointments.duration"},
        WrongTypeCase{"TextPrice",
                      "INSERT INTO services (id, name, price) VALUES ('x', 'n', 'abc')",
                      "services.price"},
        WrongTypeCase{"TextFlag", "INSERT INTO staff (id, name, active) VALUES ('x', 'n', 'yes')",
                      "staff.active"},
        WrongTypeCase{"BlobName", "INSERT INTO clients (id, name) VALUES ('x', X'414243')",
                      "clients.name"},
        WrongTypeCase{
            "InvalidUtf8Notes",
            "INSERT INTO clients (id, name, notes) VALUES ('x', 'n', CAST(X'C328' AS TEXT))",
            "clients.notes"},
        WrongTypeCase{"BlobId", "INSERT INTO staff (id, name) VALUES (X'00', 'n')", "staff.id"},
        WrongTypeCase{"BlobSettings",
                      "UPDATE settings SET value = X'7B7D' WHERE key = 'shop_settings'",
                      "settings.value"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(DocumentLoadTest, NullInATableOfAnotherLayoutFailsTheLoad) {
  // The table is created before the store first runs and without NOT NULL, so it can hold a NULL
  // name. The load reports that NULL like any other wrong type.
  execute_before_the_store(
      "CREATE TABLE staff (id TEXT, name TEXT, role TEXT, color TEXT, active INTEGER);"
      "INSERT INTO staff VALUES ('s1', NULL, '', '', 1);");
  Result<std::optional<json>> loaded = load_document(database());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text(), std::string(kWrongValueTypePrefix) + "staff.name");
}

// A stored record that is not JSON is reported, never read as empty: the
// next save would drop what it held.
class DamagedRecordTest : public DatabaseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedRecordTest, FailsTheLoadAndIsLeftAsItIs) {
  save(saved_document());
  const std::string key = GetParam();
  // An unclosed array replaces the record's text, so it no longer parses as JSON.
  execute("UPDATE settings SET value = '{\"roles\": [' WHERE key = '" + key + "'");
  Result<std::optional<json>> loaded = load_document(database());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text(), kDamagedFileText);
  EXPECT_EQ(loaded.error().kind(), ErrorKind::kDamagedStore);
  // The damaged text is still stored byte for byte: the failed load wrote nothing back.
  EXPECT_EQ(setting(key), "{\"roles\": [");
}

TEST_P(DamagedRecordTest, NestingTooDeepToServeIsDamaged) {
  save(saved_document());
  const std::string key = GetParam();
  // 100000 nested brackets form well-formed JSON, and the load must still report it as damage with
  // the same text and kind.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  execute("UPDATE settings SET value = '" + deep + "' WHERE key = '" + key + "'");
  Result<std::optional<json>> loaded = load_document(database());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text(), kDamagedFileText);
  EXPECT_EQ(loaded.error().kind(), ErrorKind::kDamagedStore);
}

// Each damage test runs once for the settings record and once for the extension record.
INSTANTIATE_TEST_SUITE_P(Records, DamagedRecordTest,
                         ::testing::Values(kShopSettingsKey, kExtensionsKey),
                         [](const auto& param_info) { return std::string(param_info.param); });

// Runs a save from inside the load, just before the load reads the clients,
// as a save on another thread could.
struct SaveDuringLoad {
  fs::path database;
  json next;
  // Stays empty until the hook has made its one save; after that it holds that save's result.
  std::optional<Status> result;
};

// A statement trace callback. SQLite calls it as each traced statement starts. On the load's
// clients query it runs a full `save_document` through the file path before that query reads.
int save_before_clients_are_read(unsigned /*event*/, void* context, void* statement,
                                 void* /*sql*/) {
  auto* hook = static_cast<SaveDuringLoad*>(context);
  const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  // Checking `!hook->result` limits it to one save even if a matching statement runs again. The
  // prefix must match the load's clients query, or the save never runs and the first assertion
  // below fails.
  if (!hook->result && sql.starts_with("SELECT id, name, contact, notes, card_code")) {
    hook->result = save_document(hook->database, hook->next);
  }
  return 0;
}

TEST_F(DocumentLoadTest, LoadNeverSeesPartOfASaveThatCommitsWhileItReads) {
  auto document = [](const std::string& tag) {
    return json{{"settings", {{"business", tag}}},
                {"appointments", {{{"id", "a-" + tag}, {"date", "2030-01-01"}}}},
                {"clients", {{{"id", "c-" + tag}, {"name", tag}}}}};
  };
  save(document("old"));
  SaveDuringLoad hook{database(), document("new"), std::nullopt};
  Connection connection = connect();
  // Tracing needs the raw handle, so the load runs on this connection rather than by path.
  sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, save_before_clients_are_read, &hook);

  Result<std::optional<json>> during = load_document(connection);
  ASSERT_TRUE(hook.result.has_value());
  ASSERT_TRUE(hook.result->has_value()) << hook.result->error().text();
  ASSERT_TRUE(during.has_value()) << during.error().text();
  ASSERT_TRUE(during->has_value());
  // The clients, read after the save had committed, are still the old ones, just like the
  // appointments read before it. All of the load's reads come from one snapshot.
  EXPECT_EQ(ids_of((*during)->at("appointments")), std::vector<std::string>{"a-old"});
  EXPECT_EQ(ids_of((*during)->at("clients")), std::vector<std::string>{"c-old"});

  const std::optional<json> after = load();
  ASSERT_TRUE(after.has_value());
  // A later load sees the new save in full, so that save did commit.
  EXPECT_EQ(ids_of(after->at("appointments")), std::vector<std::string>{"a-new"});
  EXPECT_EQ(ids_of(after->at("clients")), std::vector<std::string>{"c-new"});
}

TEST_F(DocumentLoadTest, LoadAndReadSettingLeaveTheFilesAsTheyWere) {
  save(saved_document());
  // Every file in the workspace folder with its content, for comparison after the reads.
  const auto before = testing_support::tree_of(database().parent_path());
  ASSERT_TRUE(load().has_value());
  // `read_setting` returns the stored text, which is the compact dump of the saved settings.
  EXPECT_EQ(setting(kShopSettingsKey), saved_document()["settings"].dump());
  EXPECT_EQ(testing_support::tree_of(database().parent_path()), before);
}

}  // namespace
}  // namespace orvane
