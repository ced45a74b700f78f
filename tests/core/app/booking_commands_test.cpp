// load_bookings and save_bookings through the dispatcher, as the pages call
// them, against a real workspace folder: the session guard, a fresh
// workspace, the storage limit at its boundary, failed saves that must leave
// every file as it was, the import of the JSON copy, and the date and
// availability rules at a clock the test sets.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "auth/owner_session.h"
#include "backups/backup_records.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "core/app/gate.h"
#include "core/auth/test_clock.h"
#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "files/path_text.h"
#include "storage/appointment_validation.h"
#include "storage/availability_validation.h"
#include "storage/calendar_text.h"
#include "storage/compact_size.h"
#include "storage/document_validation.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ClockOnlyDesktop;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::TestClock;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

// "YYYY-MM-DD" of the local date `days` after `today`.
std::string shifted_date(const std::string& today, int days) {
  const std::chrono::sys_days day =
      std::chrono::sys_days(parse_calendar_date(today).value()) + std::chrono::days(days);
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Twelve o'clock local time, `days` after the test clock's start, so that
// no rule meets a day's edge.
std::chrono::system_clock::time_point local_noon(int days) {
  const auto moment = TestClock::kWallStart + std::chrono::days(days);
  const int minutes = parse_time_text(local_now(moment).time_of_day).value();
  return moment - std::chrono::minutes(minutes) + std::chrono::hours(12);
}

json appointment(const std::string& id, const std::string& date, const std::string& time,
                 const std::string& status = "Confirmed", const std::string& staff = "s1") {
  return {{"id", id},
          {"client", "Nimali"},
          {"clientId", "c1"},
          {"phone", "0771234567"},
          {"service", "Appointment"},
          {"staff", staff},
          {"date", date},
          {"time", time},
          {"duration", 60},
          {"price", 1500},
          {"deposit", 0},
          {"status", status}};
}

json week_of(bool closed) {
  json days = json::array();
  for (int day = 0; day < 7; ++day) {
    days.push_back({{"closed", closed},
                    {"open", "09:00"},
                    {"close", "18:00"},
                    {"breakStart", ""},
                    {"breakEnd", ""}});
  }
  return days;
}

// An employee who works 09:00 to 18:00 every day of the week, or never.
json kasun(bool closed_every_day = false) {
  return {{"id", "s2"},
          {"name", "Kasun"},
          {"role", "Employee"},
          {"availability",
           {{"useBusinessHours", false},
            {"days", week_of(closed_every_day)},
            {"bufferMinutes", 0},
            {"timeOff", json::array()}}}};
}

json document_with(json appointments) {
  json document = json::parse(R"({
    "settings": {"business": "Studio A", "currency": "LKR", "bookingStatus": "Confirmed",
                 "enforceHours": false, "hours": []},
    "staff": [{"id": "s1", "name": "Workspace owner", "role": "Owner"}],
    "services": [{"id": "v1", "name": "Appointment", "duration": 60, "price": 1500}],
    "clients": [{"id": "c1", "name": "Nimali", "phone": "0771234567", "regular": false}],
    "roles": ["Owner", "Manager", "Employee"],
    "roleColors": {},
    "waitlist": []
  })");
  document["appointments"] = std::move(appointments);
  return document;
}

// The appointment of `document` with `id`.
json& appointment_in(json& document, const std::string& id) {
  for (json& record : document["appointments"]) {
    if (record["id"] == id) return record;
  }
  ADD_FAILURE() << "no appointment " << id;
  return document["appointments"][0];
}

// An answer as one text: the JSON, or the error text after "error: ".
std::string outcome(const Result<json>& answer) {
  return answer ? answer->dump() : "error: " + answer.error().text();
}

std::string error_of(const std::string& text) { return "error: " + text; }

// One value of a booking document, read the same way from each document.
struct DocumentPart {
  std::string name;
  std::function<json(const json& document)> read;
};

// The value at a JSON pointer; null where there is none.
DocumentPart value_at(const std::string& pointer) {
  return {pointer, [pointer](const json& document) {
            return document.value(json::json_pointer(pointer), json());
          }};
}

// The availability of the employee with `id`; null where there is none.
DocumentPart availability_of(const std::string& id) {
  return {id + " availability", [id](const json& document) {
            for (const json& employee : document.value("staff", json::array())) {
              if (employee.value("id", "") == id) return employee.value("availability", json());
            }
            return json();
          }};
}

class BookingCommands : public testing::Test {
 protected:
  BookingCommands() {
    fs::create_directories(workspace_folder());
    state_.workspace = std::make_unique<Workspace>(data(), "installation-1");
    set_day(0);
  }

  fs::path data() const { return root_.path() / "workspace"; }
  fs::path workspace_folder() const { return data() / "businesses" / "ada"; }
  fs::path copy() const { return workspace_folder() / "bookings.json"; }
  fs::path database() const { return workspace_folder() / kDatabaseFileName; }

  void sign_in() {
    Result<SessionGuard> session = lock_state(*state_.workspace);
    ASSERT_TRUE(session.has_value());
    open_workspace(**session, workspace_folder(), "ada@example.com", false);
  }

  // Local noon `days` after the clock's start.
  void set_day(int days) { desktop_.test_clock().set_wall(local_noon(days)); }
  std::string today(int shift = 0) const {
    return shifted_date(local_now(desktop_.clock().wall_now()).today, shift);
  }

  Result<json> call(const std::string& name, json args = json::object()) {
    return testing_support::answer_of(dispatcher_, name, std::move(args)).result;
  }
  Result<json> load() { return call("load_bookings"); }
  Result<json> save(const json& document) { return call("save_bookings", {{"data", document}}); }

  // The stored document, read straight from the store.
  std::optional<json> stored() const {
    Result<std::optional<json>> document = load_document(database());
    EXPECT_TRUE(document.has_value()) << document.error().text();
    return document ? *document : std::nullopt;
  }

  Tree files() const { return tree_of(workspace_folder()); }

  // Runs `sql` on the store straight, as a hand edit would.
  void execute(const std::string& sql) const {
    Result<Connection> connection = open_database(database());
    ASSERT_TRUE(connection.has_value());
    const Status done = connection->execute(sql.c_str());
    ASSERT_TRUE(done.has_value()) << done.error().text();
  }

  CommandTable bound_table() {
    CommandTable table = testing_support::table_of({booking_commands(state_)});
    return table;
  }

  TempFolder root_;
  ClockOnlyDesktop desktop_;
  AppState state_{desktop_};
  Runtime runtime_{1, 1};
  Dispatcher dispatcher_{bound_table(), runtime_};
};

// ---------------------------------------------------------------------------
// Session and a fresh workspace

TEST_F(BookingCommands, SignedOutBothCommandsAskForSignInAndTouchNothing) {
  write_file(data() / "bookings.json", document_with(json::array()).dump());
  const Tree before = tree_of(data());

  EXPECT_EQ(outcome(load()), error_of(kSignInRequiredText));
  EXPECT_EQ(outcome(save(document_with(json::array()))), error_of(kSignInRequiredText));
  EXPECT_EQ(tree_of(data()), before);
}

TEST_F(BookingCommands, AFreshWorkspaceLoadsNullAndWritesNoCopy) {
  sign_in();
  EXPECT_EQ(outcome(load()), "null");
  EXPECT_EQ(outcome(load()), "null");
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(BookingCommands, ASavedDocumentLoadsAgainAndItsCopyIsTheDocumentSent) {
  sign_in();
  const json sent = document_with(json::array({appointment("a1", today(1), "10:00")}));
  ASSERT_EQ(outcome(save(sent)), "null");

  EXPECT_EQ(read_file(copy()), to_stored_json(sent).value());
  const Result<json> loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  EXPECT_EQ(*loaded, stored());
  EXPECT_EQ((*loaded)["appointments"][0]["date"], today(1));
  EXPECT_EQ((*loaded)["clients"][0]["phone"], "0771234567");
}

// ---------------------------------------------------------------------------
// The storage limit

// 3,000 clients sent with a name and a pass code only: the store gives each
// back with every key it keeps and its pass code twice.
json sparse_document() {
  json document = document_with(json::array());
  json& clients = document["clients"];
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    clients.push_back({{"id", "client-" + n}, {"name", "Client " + n}, {"passCode", "pass-" + n}});
  }
  return document;
}

// The same document as the store gives it back.
json whole_document() {
  const TempFolder folder;
  const fs::path database = folder.path() / "bookings.db";
  EXPECT_TRUE(save_document(database, sparse_document()));
  return load_document(database).value().value();
}

// `document` grown with a settings text until the store's form of it is
// `size` bytes long.
json stored_as(json document, std::size_t size) {
  document["settings"]["note"] = "";
  const std::size_t base = stored_document_size(document).value();
  document["settings"]["note"] = std::string(size - base, 'x');
  EXPECT_EQ(stored_document_size(document).value(), size);
  return document;
}

// A client sent as {"id":"<n>"}, some ten bytes, comes back as 230.
json clients_with_ids_alone(int count) {
  json document = document_with(json::array());
  for (int i = 0; i < count; ++i) document["clients"].push_back({{"id", std::to_string(i)}});
  return document;
}

struct LimitCase {
  const char* label;
  std::function<json()> document;
  bool saves;
};

void PrintTo(const LimitCase& limit_case, std::ostream* out) { *out << limit_case.label; }

class StorageLimit : public BookingCommands, public testing::WithParamInterface<LimitCase> {};

// The limit bounds what the store hands back: whatever saves loads within
// it, saves back unchanged and is backed up; whatever is refused changes
// nothing.
TEST_P(StorageLimit, WhatSavesLoadsWithinItSavesBackAndIsBackedUp) {
  sign_in();
  const json document = GetParam().document();
  if (!GetParam().saves) {
    const Tree before = files();
    EXPECT_EQ(outcome(save(document)), error_of(kStorageLimitText));
    EXPECT_EQ(files(), before);
    return;
  }
  ASSERT_EQ(outcome(save(document)), "null");
  const Result<json> loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  EXPECT_EQ(compact_json_size(*loaded).value(), stored_document_size(document).value());
  EXPECT_LE(compact_json_size(*loaded).value(), kStorageLimitBytes);

  EXPECT_EQ(outcome(save(*loaded)), "null");
  EXPECT_EQ(load().value(), *loaded);
  // The first save made the workspace's first automatic backup.
  const BackupHistory history = read_backup_history(workspace_folder()).value();
  EXPECT_EQ(history.last_error, std::nullopt);
  EXPECT_TRUE(history.last_backup.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheLimit, StorageLimit,
    testing::Values(
        LimitCase{"sparse records stored at the limit",
                  [] { return stored_as(sparse_document(), kStorageLimitBytes); }, true},
        LimitCase{"sparse records stored a byte over it",
                  [] { return stored_as(sparse_document(), kStorageLimitBytes + 1); }, false},
        LimitCase{"the store's own form at the limit",
                  [] { return stored_as(whole_document(), kStorageLimitBytes); }, true},
        LimitCase{"the store's own form a byte over it",
                  [] { return stored_as(whole_document(), kStorageLimitBytes + 1); }, false},
        LimitCase{"110,000 clients sent with their ids alone",
                  [] { return clients_with_ids_alone(110'000); }, false}),
    [](const testing::TestParamInfo<LimitCase>& each) {
      return "Case" + std::to_string(each.index);
    });

// ---------------------------------------------------------------------------
// Failed saves change nothing

struct RefusedSave {
  const char* label;
  std::function<void(json& document, const std::string& yesterday)> change;
  std::string error;  // empty: any text starting with the store's own
};

void PrintTo(const RefusedSave& refused, std::ostream* out) { *out << refused.label; }

class RefusedSaves : public BookingCommands, public testing::WithParamInterface<RefusedSave> {};

TEST_P(RefusedSaves, LeaveTheDatabaseAndTheCopyByteForByte) {
  sign_in();
  json document = document_with(json::array({appointment("a1", today(1), "10:00")}));
  document["staff"].push_back(kasun());
  ASSERT_EQ(outcome(save(document)), "null");
  const Tree before = files();
  ASSERT_EQ(before.count("bookings.db"), 1u);
  ASSERT_EQ(before.count("bookings.json"), 1u);

  GetParam().change(document, today(-1));
  const Result<json> answer = save(document);
  ASSERT_FALSE(answer.has_value()) << "saved";
  if (GetParam().error.empty()) {
    EXPECT_NE(answer.error().text().find("UNIQUE constraint failed: clients.id"), std::string::npos)
        << answer.error().text();
  } else {
    EXPECT_EQ(answer.error().text(), GetParam().error);
  }
  EXPECT_EQ(files(), before);
}

json nested(int depth) {
  json value = json::array();
  for (int i = 0; i < depth; ++i) value = json::array({std::move(value)});
  return value;
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedSaves,
    testing::Values(
        RefusedSave{"services not an array",
                    [](json& d, const std::string&) { d["services"] = json::object(); },
                    kInvalidBookingDataText},
        RefusedSave{"settings an array",
                    [](json& d, const std::string&) { d["settings"] = json::array(); },
                    kInvalidShopSettingsText},
        RefusedSave{
            "phone of 41 characters",
            [](json& d, const std::string&) { d["clients"][0]["phone"] = std::string(41, '1'); },
            customer_field_text("phone")},
        RefusedSave{"a duration the store would change",
                    [](json& d, const std::string&) { d["appointments"][0]["duration"] = 45.5; },
                    kInvalidBookingDataText},
        RefusedSave{"a new booking yesterday",
                    [](json& d, const std::string& yesterday) {
                      d["appointments"].push_back(appointment("a2", yesterday, "10:00"));
                    },
                    kPastBookingText},
        RefusedSave{
            "six days of availability",
            [](json& d, const std::string&) { d["staff"][1]["availability"]["days"].erase(0); },
            kSevenDaysText},
        RefusedSave{"a booking outside working hours",
                    [](json& d, const std::string&) {
                      d["appointments"][0]["staff"] = "s2";
                      d["appointments"][0]["time"] = "17:30";
                    },
                    std::string("Kasun") + kOutsideHoursSuffix},
        RefusedSave{"text that is not UTF-8",
                    [](json& d, const std::string&) {
                      d["settings"]["business"] = std::string("Studio \xC3", 8);
                    },
                    kInvalidUtf8Text},
        RefusedSave{"nesting deeper than the store keeps",
                    [](json& d, const std::string&) { d["settings"]["deep"] = nested(600); },
                    kTooDeepText},
        RefusedSave{"two clients with one id (refused by the store)",
                    [](json& d, const std::string&) {
                      d["clients"].push_back({{"id", "c1"}, {"name", "Other"}});
                    },
                    ""}));

// A record of any collection without a text id would be stored with the id
// "" and lose its extension entry, which is filed under its id.
std::function<void(json&, const std::string&)> add_without_id(const char* collection,
                                                              json record, bool null_id) {
  if (null_id) record["id"] = nullptr;
  return [collection, record](json& d, const std::string&) { d[collection].push_back(record); };
}

const json kEmployeeWithoutId = json::parse(
    R"({"employeeCode": "EMP-0003", "name": "Temp", "role": "Employee", "note": "x"})");
const json kAppointmentWithoutId = json::parse(
    R"({"client": "Nimali", "clientId": "c1", "staff": "s1", "date": "2999-01-04",
        "time": "10:00", "duration": 30, "price": 0, "deposit": 0, "status": "Confirmed"})");
const json kClientWithoutId = json::parse(R"({"name": "Ruwan", "passCode": "pass-9"})");
const json kServiceWithoutId =
    json::parse(R"({"name": "Massage", "duration": 30, "price": 2500, "pricingMode": "fixed"})");

INSTANTIATE_TEST_SUITE_P(
    RecordsWithoutId, RefusedSaves,
    testing::Values(
        RefusedSave{"an appointment without an id",
                    add_without_id("appointments", kAppointmentWithoutId, false),
                    kInvalidBookingDataText},
        RefusedSave{"an appointment with a null id",
                    add_without_id("appointments", kAppointmentWithoutId, true),
                    kInvalidBookingDataText},
        RefusedSave{"a client without an id", add_without_id("clients", kClientWithoutId, false),
                    kInvalidBookingDataText},
        RefusedSave{"a client with a null id", add_without_id("clients", kClientWithoutId, true),
                    kInvalidBookingDataText},
        RefusedSave{"an employee without an id",
                    add_without_id("staff", kEmployeeWithoutId, false), kInvalidBookingDataText},
        RefusedSave{"an employee with a null id", add_without_id("staff", kEmployeeWithoutId, true),
                    kInvalidBookingDataText},
        RefusedSave{"a service without an id",
                    add_without_id("services", kServiceWithoutId, false), kInvalidBookingDataText},
        RefusedSave{"a service with a null id",
                    add_without_id("services", kServiceWithoutId, true),
                    kInvalidBookingDataText}));

TEST_F(BookingCommands, AFirstSaveOfARecordWithoutIdStoresNothing) {
  sign_in();
  json document = document_with(json::array());
  document["staff"].push_back(kEmployeeWithoutId);

  EXPECT_EQ(outcome(save(document)), error_of(kInvalidBookingDataText));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_EQ(outcome(load()), "null");
}

// ---------------------------------------------------------------------------
// The JSON copy while the store holds no document

TEST_F(BookingCommands, AValidCopyIsImportedOnceAndLoadedFromTheStore) {
  sign_in();
  const json sent = document_with(json::array({appointment("a1", today(1), "10:00")}));
  write_file(copy(), sent.dump(2));

  const Result<json> loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  ASSERT_TRUE(stored().has_value());
  EXPECT_EQ(*loaded, *stored());
  EXPECT_EQ((*loaded)["appointments"][0]["id"], "a1");
  EXPECT_EQ(read_file(copy()), sent.dump(2));

  // Imported once: a changed copy no longer reaches the store.
  write_file(copy(), document_with(json::array()).dump());
  EXPECT_EQ(outcome(load()), loaded->dump());
}

// A copy an older installation wrote may hold values a save refuses (a
// price as text, an employee without an id); the import stores them in the
// form the store keeps, and the page can save what it then loads.
TEST_F(BookingCommands, ACopyWithValuesASaveRefusesIsImportedInTheStoresForm) {
  sign_in();
  json written = document_with(json::array({appointment("a1", today(1), "10:00")}));
  written["appointments"][0]["price"] = "10";
  written["staff"].push_back(kEmployeeWithoutId);
  const std::string text = written.dump(2);
  write_file(copy(), text);

  const Result<json> loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  ASSERT_TRUE(stored().has_value());
  EXPECT_EQ(*loaded, *stored());
  EXPECT_EQ((*loaded)["appointments"][0]["price"].dump(), "10.0");
  const json& temp = (*loaded)["staff"][0];  // employees by name
  EXPECT_EQ(temp["name"], "Temp");
  EXPECT_EQ(temp["id"], "imported-1");
  EXPECT_EQ(temp["employeeCode"], "EMP-0003");
  EXPECT_EQ(read_file(copy()), text);

  EXPECT_EQ(outcome(save(*loaded)), "null");
}

// A record no row can hold keeps the copy out of the store; the copy is
// served as it is, under the checks of a document taken over.
TEST_F(BookingCommands, ACopyWithARecordNoRowHoldsIsServedAsItIs) {
  sign_in();
  json written = document_with(json::array());
  written["clients"].push_back("Nimali");
  written["services"][0]["price"] = "1500";
  write_file(copy(), written.dump(2));

  EXPECT_EQ(outcome(load()), written.dump());
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(read_file(copy()), written.dump(2));
}

struct UnusableCopy {
  const char* label;
  std::string text;
  std::string load_error;
};

void PrintTo(const UnusableCopy& copy, std::ostream* out) { *out << copy.label; }

class UnusableCopies : public BookingCommands, public testing::WithParamInterface<UnusableCopy> {};

TEST_P(UnusableCopies, AreLeftAsTheyAreAndNotImported) {
  sign_in();
  write_file(copy(), GetParam().text);

  EXPECT_EQ(outcome(load()), error_of(GetParam().load_error));
  EXPECT_EQ(read_file(copy()), GetParam().text);
  EXPECT_EQ(stored(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    , UnusableCopies,
    testing::Values(UnusableCopy{"damaged", R"({"settings": {)", kDamagedFileText},
                    UnusableCopy{"wrong shape", R"({"settings": {}, "staff": []})",
                                 kInvalidBookingDataText},
                    UnusableCopy{"customer field too long",
                                 R"({"settings": {}, "staff": [], "services": [],
                                     "appointments": [], "clients": [{"id": "c1",
                                     "postalCode": "123456789012345678901"}]})",
                                 customer_field_text("postalCode")}));

// A copy the store cannot take (two clients with one id) is served as it is,
// and the save compares against it: its past bookings are not new.
TEST_F(BookingCommands, WhileTheCopyIsServedASaveComparesAgainstIt) {
  sign_in();
  json copied = document_with(json::array({appointment("past", today(-5), "10:00")}));
  copied["clients"].push_back({{"id", "c1"}, {"name", "Nimali (twice)"}});
  write_file(copy(), copied.dump(2));

  const Result<json> loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  EXPECT_EQ(*loaded, copied);
  EXPECT_EQ(stored(), std::nullopt);

  json moved = copied;
  moved["clients"].erase(1);
  appointment_in(moved, "past")["date"] = today(-4);
  EXPECT_EQ(outcome(save(moved)), error_of(kPastBookingText));

  json noted = copied;
  noted["clients"].erase(1);
  appointment_in(noted, "past")["notes"] = "Paid in cash";
  ASSERT_EQ(outcome(save(noted)), "null");
  json saved = stored().value_or(json::object());
  EXPECT_EQ(appointment_in(saved, "past")["notes"], "Paid in cash");
}

TEST_F(BookingCommands, ADamagedCopyBesideAnEmptyStoreIsNotOverwrittenByASave) {
  sign_in();
  write_file(copy(), "{ damaged");
  EXPECT_EQ(outcome(save(document_with(json::array()))), error_of(kDamagedFileText));
  EXPECT_EQ(read_file(copy()), "{ damaged");
  EXPECT_EQ(stored(), std::nullopt);
}

// A copy that is there but cannot be read is named with what stopped the
// read, whether the load would serve it (an empty store) or complete an
// older store's document from it, whose next save would otherwise drop the
// values only the copy holds.
class UnreadableCopy : public BookingCommands, public testing::WithParamInterface<bool> {};

TEST_P(UnreadableCopy, StopsTheLoadWithTheReadersText) {
  sign_in();
  const bool older_store = GetParam();
  if (older_store) {
    ASSERT_EQ(outcome(save(document_with(json::array()))), "null");
    ASSERT_NO_FATAL_FAILURE(execute("DELETE FROM settings WHERE key = 'booking_extensions'"));
    fs::remove(copy());
  }
  fs::create_directory(copy());

  EXPECT_EQ(outcome(load()),
            error_of(at_path(std::string(kReadFailedPrefix) + "Is a directory", copy())));
  EXPECT_EQ(tree_of(copy()), Tree{}) << "the folder in the copy's place is left as it is";
  EXPECT_TRUE(fs::is_directory(copy()));
}

INSTANTIATE_TEST_SUITE_P(, UnreadableCopy, testing::Bool(), [](const auto& param_info) {
  return std::string(param_info.param ? "BesideAnOlderStore" : "BesideAnEmptyStore");
});

// A store written before the extension record existed kept some values only
// in the copy. The load takes them from it as a backup does, so that the
// next save, which writes the extension record, keeps them.
struct CopyOnlyValues {
  const char* label;
  std::function<json()> sent;  // saved before the extension record is dropped
  std::vector<DocumentPart> parts;  // each must load as it was sent
};

void PrintTo(const CopyOnlyValues& values, std::ostream* out) { *out << values.label; }

class StoreWithoutExtensionRecord : public BookingCommands,
                                    public testing::WithParamInterface<CopyOnlyValues> {};

TEST_P(StoreWithoutExtensionRecord, IsCompletedFromTheCopy) {
  sign_in();
  const json sent = GetParam().sent();
  ASSERT_EQ(outcome(save(sent)), "null");
  ASSERT_NO_FATAL_FAILURE(execute("DELETE FROM settings WHERE key = 'booking_extensions'"));

  const Result<json> loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  for (const DocumentPart& part : GetParam().parts) {
    ASSERT_FALSE(part.read(sent).is_null()) << part.name << " is not in the document sent";
    EXPECT_EQ(part.read(*loaded), part.read(sent)) << part.name;
  }
}

json with_codes_and_photo() {
  json sent = document_with(json::array());
  sent["clients"][0]["passCode"] = "pass-1";
  sent["clients"][0]["barcodeCode"] = "old-1";
  sent["staff"][0]["employeeCode"] = "EMP-0001";
  sent["staff"][0]["photo"] = "data:image/png;base64,AAAA";
  return sent;
}

json with_availability_roles_and_waitlist() {
  json sent = document_with(json::array());
  sent["staff"].push_back(kasun());
  sent["roles"] = json::array({"Owner", "Manager", "Employee", "Stylist"});
  sent["roleColors"] = {{"Stylist", "#abcdef"}};
  sent["waitlist"] = json::parse(R"([{"id": "w1", "client": "Nimali"}])");
  return sent;
}

INSTANTIATE_TEST_SUITE_P(
    , StoreWithoutExtensionRecord,
    testing::Values(
        CopyOnlyValues{"PassCodesEmployeeCodesAndPhotos", with_codes_and_photo,
                       {value_at("/clients/0/passCode"), value_at("/clients/0/barcodeCode"),
                        value_at("/staff/0/employeeCode"), value_at("/staff/0/photo")}},
        CopyOnlyValues{"AvailabilityRolesRoleColoursAndWaitingList",
                       with_availability_roles_and_waitlist,
                       // The store answers the staff by name.
                       {availability_of("s2"), value_at("/roles"), value_at("/roleColors"),
                        value_at("/waitlist")}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A stored document that no longer passes its checks (only a hand-edited
// store can hold one) answers the text the check of the whole document
// gives, wherever the value lies: in a table or in the extension record.
struct StoreBreakage {
  const char* label;
  std::string sql;
  std::string text;
};

void PrintTo(const StoreBreakage& breakage, std::ostream* out) { *out << breakage.label; }

class BrokenStores : public BookingCommands,
                     public testing::WithParamInterface<StoreBreakage> {};

TEST_P(BrokenStores, AnswerTheTextOfTheCheckOfTheWholeDocument) {
  sign_in();
  json sent = document_with(json::array({appointment("a1", today(1), "10:00")}));
  sent["waitlist"] = json::parse(R"([{"id": "w1", "client": "Nimali"}])");
  ASSERT_EQ(outcome(save(sent)), "null");
  execute(GetParam().sql);

  EXPECT_EQ(outcome(load()), error_of(GetParam().text));
  const std::optional<json> whole = stored();
  ASSERT_TRUE(whole.has_value());
  const Status checked = validate_loaded_booking_document(*whole);
  EXPECT_EQ(checked ? "ok" : checked.error().text(), GetParam().text);
}

std::string set_extension(const std::string& path, const std::string& value) {
  return "UPDATE settings SET value = json_set(value, '" + path + "', json('" + value +
         "')) WHERE key = 'booking_extensions'";
}

INSTANTIATE_TEST_SUITE_P(
    , BrokenStores,
    testing::Values(
        StoreBreakage{"SettingsNotAnObject",
                      "UPDATE settings SET value = '[1]' WHERE key = 'shop_settings'",
                      kInvalidShopSettingsText},
        StoreBreakage{"ReferenceDurationTooShort",
                      set_extension("$.serviceMeta.v1",
                                    R"({"pricingMode":"duration","baseDuration":4,"basePrice":1})"),
                      kDurationPricingText},
        StoreBreakage{"AppointmentPhoneTooLong",
                      set_extension("$.appointmentMeta.a1.phone", '"' + std::string(41, '1') + '"'),
                      customer_field_text("phone")},
        StoreBreakage{"ClientEmailNotText", set_extension("$.clientMeta.c1.email", "5"),
                      customer_field_text("email")},
        StoreBreakage{"WaitlistCityTooLong",
                      set_extension("$.waitlist[0].city", '"' + std::string(101, 'x') + '"'),
                      customer_field_text("city")},
        StoreBreakage{"PricingBeforeCustomerFields",
                      set_extension("$.clientMeta.c1.nic", "[]") + ";" +
                          set_extension("$.serviceMeta.v1.pricingMode", R"("duration")"),
                      kDurationPricingText},
        StoreBreakage{"OverTheStoredAllowance",
                      "UPDATE clients SET notes = hex(zeroblob(5005000))",
                      kStorageLimitText}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A leading byte order mark or an integer beyond 64 bits in the extension
// record (again only by hand) still loads, as the whole document reads it.
TEST_F(BookingCommands, ARecordOnlyTheWholeDocumentReadsStillLoads) {
  sign_in();
  ASSERT_EQ(outcome(save(document_with(json::array()))), "null");
  for (const char* sql :
       {"UPDATE settings SET value = char(65279) || value WHERE key = 'booking_extensions'",
        "UPDATE settings SET value = replace(value, '\"roles\":[', "
        "'\"roles\":[18446744073709551616,') WHERE key = 'booking_extensions'"}) {
    SCOPED_TRACE(sql);
    {
      Result<Connection> connection = open_database(database());
      ASSERT_TRUE(connection.has_value());
      ASSERT_TRUE(connection->execute(sql).has_value());
    }
    const Result<json> loaded = load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
    EXPECT_EQ(*loaded, stored());
  }
}

// ---------------------------------------------------------------------------
// Bookings in the past

struct PastEdit {
  const char* label;
  // Changes the stored document; `day` gives a date relative to today.
  std::function<void(json& document, const std::function<std::string(int)>& day)> change;
  std::string error;  // empty: saved
};

void PrintTo(const PastEdit& edit, std::ostream* out) { *out << edit.label; }

class PastBookings : public BookingCommands, public testing::WithParamInterface<PastEdit> {
 protected:
  // Three bookings saved three days ago for two days ago, so that they are
  // in the past now.
  json stored_three_days_ago() {
    set_day(-3);
    const json document =
        document_with(json::array({appointment("past", today(1), "10:00"),
                                   appointment("cancelled", today(1), "11:00", "Cancelled"),
                                   appointment("no-show", today(1), "12:00", "No-show")}));
    EXPECT_EQ(outcome(save(document)), "null");
    set_day(0);
    return document;
  }
};

TEST_P(PastBookings, KeepTheirDateButTheirDetailsMayChange) {
  sign_in();
  json document = stored_three_days_ago();
  const auto day = [this](int shift) { return today(shift); };
  GetParam().change(document, day);

  const Result<json> answer = save(document);
  EXPECT_EQ(outcome(answer), GetParam().error.empty() ? "null" : error_of(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    , PastBookings,
    testing::Values(
        PastEdit{"notes, price and deposit of a past booking",
                 [](json& d, const auto&) {
                   appointment_in(d, "past")["notes"] = "Paid in cash";
                   appointment_in(d, "past")["price"] = 1800;
                   appointment_in(d, "past")["deposit"] = 500;
                 },
                 ""},
        PastEdit{"a past booking completed",
                 [](json& d, const auto&) { appointment_in(d, "past")["status"] = "Completed"; },
                 ""},
        PastEdit{"a past booking moved to another past day",
                 [](json& d, const auto& day) { appointment_in(d, "past")["date"] = day(-1); },
                 kPastBookingText},
        PastEdit{"a past booking moved to another time",
                 [](json& d, const auto&) { appointment_in(d, "past")["time"] = "15:00"; },
                 kPastBookingText},
        PastEdit{"a past booking moved to today",
                 [](json& d, const auto& day) { appointment_in(d, "past")["date"] = day(0); }, ""},
        PastEdit{
            "a past cancelled booking made Confirmed again",
            [](json& d, const auto&) { appointment_in(d, "cancelled")["status"] = "Confirmed"; },
            kPastBookingText},
        PastEdit{
            "a past cancelled booking made Completed",
            [](json& d, const auto&) { appointment_in(d, "cancelled")["status"] = "Completed"; },
            kPastBookingText},
        PastEdit{"a past no-show booking cancelled",
                 [](json& d, const auto&) { appointment_in(d, "no-show")["status"] = "Cancelled"; },
                 ""},
        PastEdit{"a new booking yesterday",
                 [](json& d, const auto& day) {
                   d["appointments"].push_back(appointment("new", day(-1), "10:00"));
                 },
                 kPastBookingText},
        PastEdit{"a new booking today at midnight",
                 [](json& d, const auto& day) {
                   d["appointments"].push_back(appointment("new", day(0), "00:00"));
                 },
                 ""},
        PastEdit{"a new booking without a date",
                 [](json& d, const auto&) {
                   json booking = appointment("new", "", "10:00");
                   booking.erase("date");
                   d["appointments"].push_back(booking);
                 },
                 kPastBookingText}));

// ---------------------------------------------------------------------------
// Employee availability

class AvailabilityChange : public BookingCommands,
                           public testing::WithParamInterface<const char*> {};

// Closing every day breaks an unchanged future booking that still has to
// happen, not one that is already Completed or no longer occupies time.
TEST_P(AvailabilityChange, RechecksOnlyBookingsStillToHappen) {
  sign_in();
  const std::string status = GetParam();
  json document =
      document_with(json::array({appointment("future", today(2), "10:00", status, "s2")}));
  document["staff"].push_back(kasun());
  ASSERT_EQ(outcome(save(document)), "null");

  document["staff"][1] = kasun(/*closed_every_day=*/true);
  const bool still_to_happen =
      status == std::string("Pending") || status == std::string("Confirmed");
  EXPECT_EQ(outcome(save(document)),
            still_to_happen ? error_of(std::string("Kasun") + kOutsideHoursSuffix) : "null");
}

INSTANTIATE_TEST_SUITE_P(, AvailabilityChange,
                         testing::Values("Pending", "Confirmed", "Completed", "Cancelled"));

TEST_F(BookingCommands, ANewBookingMustFitTheEmployeesWorkingHours) {
  sign_in();
  json document =
      document_with(json::array({appointment("late", today(1), "17:30", "Confirmed", "s2")}));
  document["staff"].push_back(kasun());
  EXPECT_EQ(outcome(save(document)), error_of(std::string("Kasun") + kOutsideHoursSuffix));
  EXPECT_FALSE(fs::exists(copy()));

  appointment_in(document, "late")["time"] = "17:00";
  EXPECT_EQ(outcome(save(document)), "null");
}

}  // namespace
}  // namespace orvane
