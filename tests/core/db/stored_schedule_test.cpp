/*
 * Checks that load_stored_schedule, which answers only the schedule, agrees with load_document,
 * which loads the whole stored document. Each case prepares the store with an optional save of
 * kSavedDocument followed by raw SQL, then runs both loaders on the same database. Both must fail
 * together with the same error text, or both find no document. When a document is there, the
 * schedule must equal what schedule_from takes from it. schedule_from keeps six fields of each
 * appointment and the id and any availability of each staff member. Both sides are sorted by id,
 * so the order rows are read in does not matter.
 */
#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/document_store.h"
#include "db_test_support.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::DatabaseTest;

// Sorts records by id so that two lists compare equal whatever order they were read in; at throws
// if a record has no id.
json by_id(json records) {
  std::sort(records.begin(), records.end(),
            [](const json& a, const json& b) { return a.at("id") < b.at("id"); });
  return records;
}

// What the schedule must hold, taken from the whole stored document.
json schedule_from(const json& document) {
  json appointments = json::array();
  for (const json& stored : document.at("appointments")) {
    json appointment = json::object();
    // at throws when a key is absent, so every appointment in the loaded document must hold all
    // six keys, including a1, which was saved without duration or status.
    for (const char* key : {"id", "date", "time", "duration", "staff", "status"}) {
      appointment[key] = stored.at(key);
    }
    appointments.push_back(std::move(appointment));
  }
  json staff = json::array();
  for (const json& stored : document.at("staff")) {
    json employee = {{"id", stored.at("id")}};
    // contains is true for a key holding null, so a staff member whose availability is null keeps
    // it as null, while one without the key gets none.
    if (stored.contains("availability")) employee["availability"] = stored.at("availability");
    staff.push_back(std::move(employee));
  }
  return {{"appointments", by_id(std::move(appointments))}, {"staff", by_id(std::move(staff))}};
}

// Staff and appointments are saved out of id order and with fields the schedule leaves out, so the
// comparison checks both the sort and the choice of fields.
const char* const kSavedDocument = R"({
  "settings": {"business": "Studio"},
  "staff": [
    {"id": "s2", "name": "Zoe", "photo": "p",
     "availability": {"useBusinessHours": false, "bufferMinutes": 15,
                      "days": [{"closed": true}], "timeOff": [{"startDate": "2030-01-01"}]}},
    {"id": "s1", "name": "Ann"},
    {"id": "s3", "name": "Cy", "availability": null}
  ],
  "services": [{"id": "v1", "name": "Cut"}],
  "clients": [{"id": "c1", "name": "Bob", "passCode": "p1"}],
  "appointments": [
    {"id": "a2", "staff": "s2", "date": "2030-01-02", "time": "09:00", "duration": 30,
     "status": "Pending", "notes": "n", "phone": "1"},
    {"id": "a1", "staff": "s1", "date": "2030-01-01", "time": "10:00"}
  ]
})";

// A store arranged by a save and SQL, and whether it holds a document.
struct StoreCase {
  std::string name;
  // Whether kSavedDocument is saved before the script runs.
  bool save_first;
  // SQL run after the optional save; empty means none.
  std::string script;
};

// Lets gtest print a failing case by its name.
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class StoredScheduleTest : public DatabaseTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoredScheduleTest, HoldsWhatTheWholeDocumentHolds) {
  // The save comes first so that the UPDATE and DELETE scripts can damage or remove rows it wrote.
  if (GetParam().save_first) save(json::parse(kSavedDocument));
  if (!GetParam().script.empty()) execute(GetParam().script);

  const Result<std::optional<json>> document = load_document(database());
  const Result<std::optional<json>> schedule = load_stored_schedule(database());
  // Both loaders must succeed or fail together, and when they fail it must be with the same text.
  ASSERT_EQ(schedule.has_value(), document.has_value());
  if (!document) {
    EXPECT_EQ(schedule.error().text(), document.error().text());
    return;
  }
  // Both must agree on whether any document is stored at all.
  ASSERT_EQ(schedule->has_value(), document->has_value());
  if (!*document) return;
  // Only the answered schedule's two lists need sorting here, since schedule_from already sorts
  // its own.
  json answered = **schedule;
  answered["appointments"] = by_id(answered["appointments"]);
  answered["staff"] = by_id(answered["staff"]);
  EXPECT_EQ(answered, schedule_from(**document));
}

// The first five cases save nothing, so one row in one table tests what counts as a stored
// document. The rest alter a saved store with extension records of odd shapes, text only one
// parser reads, damaged or blob settings, and column values of unexpected types.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoredScheduleTest,
    ::testing::Values(
        StoreCase{"Fresh", false, ""},
        StoreCase{"ExtensionRecordAlone", false,
                  R"(INSERT INTO settings VALUES ('booking_extensions', '{"staffMeta":{}}'))"},
        StoreCase{"ShopSettingsAlone", false,
                  "INSERT INTO settings VALUES ('shop_settings', '{}')"},
        StoreCase{"ClientAlone", false, "INSERT INTO clients (id, name) VALUES ('c1', 'Bob')"},
        StoreCase{"ServiceAlone", false, "INSERT INTO services (id, name) VALUES ('v1', 'Cut')"},
        StoreCase{"Saved", true, ""},
        StoreCase{"EntriesOfOtherShapes", true,
                  R"(UPDATE settings SET value = '{"staffMeta":{"s1":[1],"s2":{"photo":1},)"
                  R"("s3":{"availability":{"a":1},"availability":{"b":2}}}}' )"
                  "WHERE key = 'booking_extensions'"},
        StoreCase{"StaffMetaNotAnObject", true,
                  R"(UPDATE settings SET value = '{"staffMeta":[]}' )"
                  "WHERE key = 'booking_extensions'"},
        StoreCase{"ExtensionRecordNotAnObject", true,
                  "UPDATE settings SET value = '[]' WHERE key = 'booking_extensions'"},
        StoreCase{"NoExtensionRecord", true,
                  "DELETE FROM settings WHERE key = 'booking_extensions'"},
        // Refused by the fast parser, read by the library's.
        StoreCase{"ByteOrderMarkBeforeTheExtensionRecord", true,
                  "UPDATE settings SET value = char(65279) || value "
                  "WHERE key = 'booking_extensions'"},
        StoreCase{"IntegerBeyond64Bits", true,
                  R"(UPDATE settings SET value = '{"staffMeta":{"s1":{"availability":)"
                  R"(18446744073709551616}}}' WHERE key = 'booking_extensions')"},
        StoreCase{"DamagedExtensionRecord", true,
                  R"(UPDATE settings SET value = '{"staffMeta":{}' )"
                  "WHERE key = 'booking_extensions'"},
        StoreCase{"DamagedShopSettings", true,
                  "UPDATE settings SET value = '{' WHERE key = 'shop_settings'"},
        StoreCase{"BlobShopSettings", true,
                  "UPDATE settings SET value = X'7B7D' WHERE key = 'shop_settings'"},
        StoreCase{"RealDuration", true, "UPDATE appointments SET duration = 1.5 WHERE id = 'a1'"},
        StoreCase{"IntegerStatus", true, "UPDATE appointments SET status = 7 WHERE id = 'a2'"},
        StoreCase{"InvalidUtf8Date", true,
                  "UPDATE appointments SET date = CAST(X'C328' AS TEXT) WHERE id = 'a1'"},
        StoreCase{"BlobStaffId", true, "UPDATE staff SET id = X'00' WHERE name = 'Ann'"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace orvane
