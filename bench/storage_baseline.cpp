/*
 * Turns a booking document into the rows the store would hold for it and times only their storage.
 * stored_rows first saves the document through the real store into a scratch database, to obtain
 * the extension record. It then maps each table's JSON array to column values and prepares the
 * INSERT, DELETE and SELECT text. write_baseline replaces all rows in one transaction and writes a
 * flushed JSON copy; read_baseline reads every settings and table row inside one transaction.
 * read_baseline pairs rows.tables with tables() by index, so the rows must come from stored_rows.
 */
#include "storage_baseline.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/database.h"
#include "db/document_store.h"
#include "db/sqlite_handles.h"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Chooses how value_of reads a member and which default it falls back to.
enum class Kind { kText, kInteger, kReal, kFlag };

// column is the SQL name and key is the JSON member it is filled from; for example, card_code
// comes from passCode.
struct Column {
  const char* column;
  const char* key;
  Kind kind;
};

struct Table {
  const char* name;
  const char* order;  // the order the store reads the rows in
  std::vector<Column> columns;
};

// stored_rows emits tables in this order and read_baseline indexes this array with the same
// positions. A column added here changes both the SQL text and every row.
const std::array<Table, 4>& tables() {
  static const std::array<Table, 4> kTables{{
      {"appointments",
       "date, time",
       {{"id", "id", Kind::kText},
        {"client_id", "clientId", Kind::kText},
        {"client", "client", Kind::kText},
        {"contact", "contact", Kind::kText},
        {"service", "service", Kind::kText},
        {"staff", "staff", Kind::kText},
        {"date", "date", Kind::kText},
        {"time", "time", Kind::kText},
        {"duration", "duration", Kind::kInteger},
        {"price", "price", Kind::kReal},
        {"deposit", "deposit", Kind::kReal},
        {"status", "status", Kind::kText},
        {"notes", "notes", Kind::kText}}},
      {"clients",
       "name",
       {{"id", "id", Kind::kText},
        {"name", "name", Kind::kText},
        {"contact", "contact", Kind::kText},
        {"notes", "notes", Kind::kText},
        {"card_code", "passCode", Kind::kText},
        {"regular", "regular", Kind::kFlag}}},
      {"staff",
       "name",
       {{"id", "id", Kind::kText},
        {"name", "name", Kind::kText},
        {"role", "role", Kind::kText},
        {"color", "color", Kind::kText},
        {"active", "active", Kind::kFlag}}},
      {"services",
       "name",
       {{"id", "id", Kind::kText},
        {"name", "name", Kind::kText},
        {"category", "category", Kind::kText},
        {"duration", "duration", Kind::kInteger},
        {"price", "price", Kind::kReal}}},
  }};
  return kTables;
}

// A missing or wrongly typed member gets a default instead of an error: empty text, 60 for
// integers, 0.0 for reals and 0 for flags. An appointment without "duration" stores 60. A price of
// 25 passes is_number and is stored as 25.0. A flag is 1 only for JSON true, so the string "true"
// gives 0.
ColumnValue value_of(const json& record, const Column& column) {
  const auto member = record.find(column.key);
  const bool present = member != record.end();
  switch (column.kind) {
    case Kind::kText:
      return present && member->is_string() ? member->get<std::string>() : std::string();
    case Kind::kInteger:
      return present && member->is_number_integer() ? member->get<std::int64_t>()
                                                    : std::int64_t{60};
    case Kind::kReal:
      return present && member->is_number() ? member->get<double>() : 0.0;
    case Kind::kFlag:
      return std::int64_t{present && member->is_boolean() && member->get<bool>() ? 1 : 0};
  }
  // Reached only for a Kind value outside the four listed, so every path returns a value.
  return std::string();
}

// For services this builds "id, name, category, duration, price" and "?1, ?2, ?3, ?4, ?5". Each
// row's values follow the same column order, so write_table can bind value i to parameter i+1.
TableRows rows_of(const Table& table, const json& records) {
  TableRows rows;
  std::string names;
  std::string parameters;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    names += (i == 0 ? "" : ", ") + std::string(table.columns[i].column);
    parameters += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
  }
  rows.insert_sql =
      "INSERT INTO " + std::string(table.name) + " (" + names + ") VALUES (" + parameters + ")";
  rows.delete_sql = "DELETE FROM " + std::string(table.name);
  rows.select_sql =
      "SELECT " + names + " FROM " + std::string(table.name) + " ORDER BY " + table.order;
  // A table absent from the document arrives here as an empty array. It still gets its SQL, so
  // write_table clears it.
  for (const json& record : records) {
    std::vector<ColumnValue> row;
    for (const Column& column : table.columns) row.push_back(value_of(record, column));
    rows.rows.push_back(std::move(row));
  }
  return rows;
}

// double is the only alternative left, so std::get cannot miss.
Status bind(Statement& statement, int index, const ColumnValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return statement.bind_text(index, *text);
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    return statement.bind_int64(index, *integer);
  }
  return statement.bind_double(index, std::get<double>(value));
}

// ?2 serves both the insert and the conflict update, so one binding covers both. An existing key
// is overwritten rather than refused.
Status upsert_setting(Connection& connection, std::string_view key, const std::string& value) {
  Result<Statement> write = connection.prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = ?2");
  if (!write) return fail(write.error());
  if (Status bound = write->bind_text(1, key); !bound) return bound;
  if (Status bound = write->bind_text(2, value); !bound) return bound;
  return write->run();
}

Status write_table(Connection& connection, const TableRows& table) {
  // The table is emptied first, so the inserts replace its contents instead of adding to them. The
  // statement is then prepared once and rebound for every row.
  if (Status cleared = connection.execute(table.delete_sql.c_str()); !cleared) return cleared;
  Result<Statement> insert = connection.prepare(table.insert_sql);
  if (!insert) return fail(insert.error());
  for (const std::vector<ColumnValue>& row : table.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (Status bound = bind(*insert, static_cast<int>(i + 1), row[i]); !bound) return bound;
    }
    if (Status inserted = insert->run(); !inserted) return inserted;
  }
  return {};
}

// commit is the only successful exit. Any failing step returns its error before it.
Status write_rows(const fs::path& database, const StoredRows& rows) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(transaction.error());
  if (Status written = upsert_setting(*connection, kShopSettingsKey, rows.shop_settings);
      !written) {
    return written;
  }
  if (Status written = upsert_setting(*connection, kExtensionsKey, rows.extensions); !written) {
    return written;
  }
  for (const TableRows& table : rows.tables) {
    if (Status written = write_table(*connection, table); !written) return written;
  }
  return transaction->commit();
}

Status write_flushed(const fs::path& path, const std::string& text) {
  // The file is created or truncated with owner-only permissions, 0600.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::generic_category().message(errno));
  std::size_t written = 0;
  // write may accept fewer bytes than asked, so the loop continues from the offset already
  // written.
  while (written < text.size()) {
    const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
    if (step < 0) {
      // errno is saved before close, which may change it.
      const int error = errno;
      ::close(fd);
      return fail(std::generic_category().message(error));
    }
    written += static_cast<std::size_t>(step);
  }
  // The fsync puts reaching the disk inside the timed work. Its failure is reported only after the
  // descriptor is closed.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return fail("fsync failed");
  return {};
}

// Copies one row's values out of the statement, as a loader would.
std::size_t read_row(const Statement& query, std::size_t columns,
                     std::vector<ColumnValue>& values) {
  // Any type other than integer or real, NULL included, is copied as text. The values vector grows
  // across every row and is never read: it only holds the copies a loader would make.
  for (std::size_t i = 0; i < columns; ++i) {
    const int column = static_cast<int>(i);
    switch (query.column_type(column)) {
      case Statement::ValueType::kInteger:
        values.emplace_back(query.column_int64(column));
        break;
      case Statement::ValueType::kReal:
        values.emplace_back(query.column_double(column));
        break;
      default:
        values.emplace_back(std::string(query.column_text(column)));
    }
  }
  return columns;
}

// The count is values, not rows, because read_row returns the column count; for example, 3 clients
// of 6 columns give 18.
Result<std::size_t> read_query(Connection& connection, const std::string& sql,
                               std::size_t columns) {
  Result<Statement> query = connection.prepare(sql);
  if (!query) return fail(query.error());
  std::vector<ColumnValue> values;
  std::size_t count = 0;
  for (;;) {
    const Result<bool> row = query->step();
    if (!row) return fail(row.error());
    if (!*row) return count;
    count += read_row(*query, columns, values);
  }
}

}  // namespace

// Saving the whole document makes the store build the extension record, which is then read back.
// "{}" is used when no such setting exists.
Result<StoredRows> stored_rows(const json& document, const fs::path& scratch_database) {
  if (Status saved = save_document(scratch_database, document); !saved) {
    return fail(saved.error());
  }
  Result<std::optional<std::string>> extensions = read_setting(scratch_database, kExtensionsKey);
  if (!extensions) return fail(extensions.error());
  StoredRows rows;
  // The shop settings are the document's "settings" member in compact JSON, or "{}" when it is
  // absent.
  rows.shop_settings = document.value("settings", json::object()).dump();
  rows.extensions = extensions->value_or("{}");
  for (const Table& table : tables()) {
    rows.tables.push_back(rows_of(table, document.value(table.name, json::array())));
  }
  return rows;
}

Status write_baseline(const fs::path& database, const fs::path& copy, const StoredRows& rows,
                      const json& document) {
  if (Status written = write_rows(database, rows); !written) return written;
  // The copy is written only after the database write has succeeded.
  return write_flushed(copy, document.dump());
}

Result<std::size_t> read_baseline(const fs::path& database, const StoredRows& rows) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  // The transaction gives every query below the same view of the database.
  Result<Transaction> snapshot = Transaction::begin(*connection);
  if (!snapshot) return fail(snapshot.error());
  std::size_t count = 0;
  Result<std::size_t> settings = read_query(*connection, "SELECT key, value FROM settings", 2);
  if (!settings) return fail(settings.error());
  count += *settings;
  for (std::size_t i = 0; i < rows.tables.size(); ++i) {
    Result<std::size_t> read =
        read_query(*connection, rows.tables[i].select_sql, tables()[i].columns.size());
    if (!read) return fail(read.error());
    count += *read;
  }
  return count;
}

}  // namespace orvane::bench
