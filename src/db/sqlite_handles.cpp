// Owners of SQLite's C handles.
#include "db/sqlite_handles.h"

#include <sqlite3.h>

#include <utility>

namespace orvane {

// The moved-from owner keeps null, which sqlite3_finalize accepts as a no-op.
Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(statement_); }

Status Statement::bind_text(int index, std::string_view text) {
  // A null pointer would bind SQL NULL instead of an empty text.
  const char* data = text.data() != nullptr ? text.data() : "";
  // No destructor: SQLite reads the caller's bytes in place.
  if (sqlite3_bind_text64(statement_, index, data, text.size(), nullptr, SQLITE_UTF8) !=
      SQLITE_OK) {
    return fail(error_text());
  }
  return {};
}

Status Statement::bind_int64(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) return fail(error_text());
  return {};
}

Status Statement::bind_double(int index, double value) {
  if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) return fail(error_text());
  return {};
}

Result<bool> Statement::step() {
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      // Every other code, a busy database or a constraint failure among them, fails with the
      // connection's message.
      return fail(error_text());
  }
}

Status Statement::run() {
  const Result<bool> stepped = step();
  // The reset comes before the check, so a failed run still leaves the statement ready to run
  // again.
  sqlite3_reset(statement_);
  if (!stepped) return fail(stepped.error());
  return {};
}

Statement::ValueType Statement::column_type(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
      return ValueType::kInteger;
    case SQLITE_FLOAT:
      return ValueType::kReal;
    case SQLITE_TEXT:
      return ValueType::kText;
    case SQLITE_BLOB:
      return ValueType::kBlob;
    // SQLITE_NULL lands here.
    default:
      return ValueType::kNull;
  }
}

std::int64_t Statement::column_int64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::column_double(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string_view Statement::column_text(int column) const {
  // The text first, then its length: asking in this order converts nothing.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  const int length = sqlite3_column_bytes(statement_, column);
  // SQL NULL gives a null pointer, which reads as an empty view.
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)};
}

std::string Statement::error_text() const { return sqlite3_errmsg(sqlite3_db_handle(statement_)); }

Result<Connection> Connection::open(const char* filename, int flags, int busy_timeout_ms) {
  sqlite3* db = nullptr;
  // No VFS name: SQLite's default VFS is used.
  const int opened = sqlite3_open_v2(filename, &db, flags, nullptr);
  // SQLite hands out a handle even when opening fails; it carries the text.
  Connection connection(db);
  if (opened != SQLITE_OK) {
    // Without a handle (out of memory) only the result code's generic text is left.
    return fail(db != nullptr ? connection.error_text() : sqlite3_errstr(opened));
  }
  // A locked database is then retried for up to this many milliseconds before a step fails as
  // busy.
  sqlite3_busy_timeout(db, busy_timeout_ms);
  return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

// A moved-from connection closes a null handle, which SQLite accepts.
Connection::~Connection() { sqlite3_close_v2(db_); }

Status Connection::execute(const char* script) {
  if (sqlite3_exec(db_, script, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(error_text());
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // With no tail pointer, only the first statement of `sql` is compiled.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    return fail(error_text());
  }
  return Statement(statement);
}

std::string Connection::error_text() const { return sqlite3_errmsg(db_); }

Result<Transaction> Transaction::begin(Connection& connection) {
  if (Status begun = connection.execute("BEGIN DEFERRED"); !begun) return fail(begun.error());
  // The transaction keeps only the raw handle, which is why it must go before its connection.
  return Transaction(connection.handle());
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() {
  // A failed COMMIT may already have ended the transaction; a failure of the
  // rollback itself leaves nothing more to do.
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

Status Transaction::commit() {
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db_));
  }
  // The handle is cleared only after success, so after a failed COMMIT the destructor still rolls
  // back a transaction that remains open.
  db_ = nullptr;
  return {};
}

}  // namespace orvane
