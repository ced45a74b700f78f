// The database's rows as a damaged or hostile bookings.db may hold them: the
// settings rows (the shop settings and the extension record) and the
// columns of the four record tables, written with any SQLite value type,
// rows removed or repeated, tables without their keys and constraints; then
// the program's loads. Each must answer a document or its error text,
// and the two loads must agree: the text load gives exactly the tree load's
// compact text, fails where it fails with the same text, and is stricter
// only where its header allows.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "db/database.h"
#include "db/document_layout.h"
#include "db/document_store.h"
#include "db/document_text.h"
#include "fuzz/scratch_folder.h"
#include "storage/booking_store.h"
#include "storage/document_validation.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::fuzzing::broken;

constexpr const char* kStartingDocument = R"({
  "settings": {"business": "Studio A", "currency": "LKR", "hours": []},
  "staff": [{"id": "s1", "name": "Owner", "role": "Owner", "photo": "p"},
            {"id": "s2", "name": "Kasun", "role": "Employee", "availability": {"bufferMinutes": 5}}],
  "services": [{"id": "v1", "name": "Cut", "duration": 60, "price": 1500, "pricingMode": "fixed"}],
  "clients": [{"id": "c1", "name": "Nimali", "phone": "077", "passCode": "P1"}],
  "appointments": [
    {"id": "a1", "client": "Nimali", "clientId": "c1", "service": "Cut", "staff": "s1",
     "date": "2026-03-01", "time": "10:00", "duration": 60, "price": 1500, "deposit": 0,
     "status": "Completed", "notes": "n"},
    {"id": "a2", "client": "Nimali", "clientId": "c1", "service": "Cut", "staff": "s2",
     "date": "2026-03-12", "time": "11:00", "duration": 30, "price": 750.5, "deposit": 10,
     "status": "Confirmed"}],
  "roles": ["Owner", "Employee"],
  "roleColors": {"Owner": "#111111"},
  "waitlist": [{"id": "w1", "name": "Ravi"}]
})";

struct Store {
  orvane::fuzzing::ScratchFolder scratch{"db-records"};
  fs::path folder = scratch.path() / "business";
  fs::path database = folder / orvane::kDatabaseFileName;
  std::string pristine;

  Store() {
    fs::create_directories(folder);
    const orvane::Status saved = orvane::save_document(database, json::parse(kStartingDocument));
    if (!saved) broken("the starting document was refused: " + saved.error().text());
    pristine = orvane::fuzzing::read_bytes(database);
  }

  void restore() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove(entry.path(), ignored);
    orvane::fuzzing::write_bytes(database, pristine);
  }
};

const Store& store() {
  static const Store made;
  return made;
}

// Binds a value of the type the input chooses, as a hostile file may hold.
void bind_any_value(sqlite3_stmt* statement, int index, FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0: {
      const std::string text = input.ConsumeRandomLengthString(4096);
      sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case 1:
      sqlite3_bind_int64(statement, index, input.ConsumeIntegral<std::int64_t>());
      break;
    case 2:
      sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>());
      break;
    case 3: {
      const std::string bytes = input.ConsumeRandomLengthString(256);
      sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      break;
    }
    default:
      sqlite3_bind_null(statement, index);
  }
}

// Runs `sql` with ?1 bound to a chosen value and ?2, when given, to `row`; a
// refusal (a constraint the schema holds) is as good as any outcome.
void write_value(sqlite3* db, const std::string& sql, std::optional<std::int64_t> row,
                 FuzzedDataProvider& input) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    broken("a statement of the target does not prepare: " + sql);
  }
  bind_any_value(statement, 1, input);
  if (row) sqlite3_bind_int64(statement, 2, *row);
  (void)sqlite3_step(statement);
  sqlite3_finalize(statement);
}

void write_settings_row(sqlite3* db, FuzzedDataProvider& input) {
  const char* key = input.PickValueInArray(
      {orvane::kShopSettingsKey, orvane::kExtensionsKey, orvane::kExtensionsKey, "other"});
  write_value(db, std::string("INSERT OR REPLACE INTO settings(key, value) VALUES('") + key +
                      "', ?1)",
              std::nullopt, input);
}

void write_record_column(sqlite3* db, FuzzedDataProvider& input) {
  const orvane::CollectionLayout& layout = orvane::kCollectionLayouts.at(
      input.ConsumeIntegralInRange<std::size_t>(0, orvane::kCollectionLayouts.size() - 1));
  const orvane::ColumnLayout& column =
      layout.columns[input.ConsumeIntegralInRange<std::size_t>(0, layout.columns.size() - 1)];
  const std::string table(layout.collection);
  write_value(db,
              "UPDATE " + table + " SET " + std::string(column.column) + " = ?1 WHERE rowid = (" +
                  "SELECT rowid FROM " + table + " ORDER BY rowid LIMIT 1 OFFSET ?2)",
              input.ConsumeIntegralInRange<std::int64_t>(0, 2), input);
}

// The tables a hostile file may change: the settings and the four
// collections.
std::string any_table(FuzzedDataProvider& input) {
  const std::size_t chosen = input.ConsumeIntegralInRange<std::size_t>(0, orvane::kCollectionLayouts.size());
  if (chosen == orvane::kCollectionLayouts.size()) return "settings";
  return std::string(orvane::kCollectionLayouts.at(chosen).collection);
}

// Runs `sql` with ?1 bound to a row's position, 0 to 2.
void run_on_row(sqlite3* db, const std::string& sql, FuzzedDataProvider& input) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    broken("a statement of the target does not prepare: " + sql);
  }
  sqlite3_bind_int64(statement, 1, input.ConsumeIntegralInRange<std::int64_t>(0, 2));
  (void)sqlite3_step(statement);
  sqlite3_finalize(statement);
}

void remove_row(sqlite3* db, FuzzedDataProvider& input) {
  const std::string table = any_table(input);
  run_on_row(db, "DELETE FROM " + table + " WHERE rowid = (SELECT rowid FROM " + table +
                     " ORDER BY rowid LIMIT 1 OFFSET ?1)",
             input);
}

// A row again: refused by the program's schema, kept once a table has lost it.
void copy_row(sqlite3* db, FuzzedDataProvider& input) {
  const std::string table = any_table(input);
  run_on_row(db, "INSERT INTO " + table + " SELECT * FROM " + table + " ORDER BY rowid LIMIT 1 OFFSET ?1",
             input);
}

// The table as another program may have made it: the same columns without a
// key or a constraint, so that nulls and repeated ids can be written.
void loosen_table(sqlite3* db, FuzzedDataProvider& input) {
  const std::string table = any_table(input);
  const std::string script = "CREATE TABLE loose AS SELECT * FROM " + table + "; DROP TABLE " + table +
                             "; ALTER TABLE loose RENAME TO " + table + ";";
  if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    broken("a table could not be loosened: " + table);
  }
}

void damage(const fs::path& database, FuzzedDataProvider& input) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) broken("the scratch store does not open");
  const int writes = input.ConsumeIntegralInRange(1, 6);
  for (int i = 0; i < writes && input.remaining_bytes() > 0; ++i) {
    switch (input.ConsumeIntegralInRange(0, 7)) {
      case 0:
      case 1:
        write_settings_row(db, input);
        break;
      case 2:
        remove_row(db, input);
        break;
      case 3:
        copy_row(db, input);
        break;
      case 4:
        loosen_table(db, input);
        break;
      default:
        write_record_column(db, input);
    }
  }
  sqlite3_close(db);
}

std::string dump_or_break(const json& document) {
  try {
    return document.dump();
  } catch (const json::exception& error) {
    broken(std::string("a loaded document cannot be written: ") + error.what());
  }
}

// The text load agrees with the tree load.
void check_loads_agree(const fs::path& database) {
  const orvane::Result<std::optional<json>> tree = orvane::load_document(database);
  const orvane::Result<std::optional<orvane::StoredDocumentText>> text =
      orvane::load_document_text(database, orvane::loaded_document_checked_keys());
  if (!tree) {
    if (text) broken("the text load read what the tree load refused: " + tree.error().text());
    if (text.error().text() != tree.error().text()) {
      broken("the loads fail with other texts: " + text.error().text());
    }
    return;
  }
  if (!text) {
    // Stricter only for a hand-edited extension record.
    if (text.error().text() != orvane::kDamagedFileText) {
      broken("only the text load fails: " + text.error().text());
    }
    return;
  }
  if (tree->has_value() != text->has_value()) broken("one load found a document, the other none");
  if (*tree && dump_or_break(**tree) != (*text)->text) broken("the loads give other documents");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Store& stored = store();
  stored.restore();
  FuzzedDataProvider input(data, size);
  damage(stored.database, input);

  check_loads_agree(stored.database);
  (void)orvane::load_stored_schedule(stored.database);
  (void)orvane::read_setting(stored.database, orvane::kShopSettingsKey);
  (void)orvane::load_booking_document(stored.folder);
  return 0;
}
