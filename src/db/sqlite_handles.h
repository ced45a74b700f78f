// Owners of SQLite's C handles: a connection, a prepared statement and a
// transaction, each released when it goes out of scope.
//
// Promises:
// - Every failure answers the database's own error text, without a prefix;
//   nothing here throws.
// - Values reach SQL only as bound parameters: no member builds SQL text.
// - A connection and its statements belong to one thread at a time (the
//   connections are opened without a mutex of their own).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvane {

class Statement {
 public:
  enum class ValueType { kInteger, kReal, kText, kBlob, kNull };

  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Parameters are numbered from 1. Texts are bound without a copy: `text`
  // must stay alive and unchanged until the statement has been run.
  Status bind_text(int index, std::string_view text);
  Status bind_int64(int index, std::int64_t value);
  Status bind_double(int index, double value);

  // One step: true when a row is ready to be read, false when the statement
  // has finished.
  Result<bool> step();

  // Runs a statement that answers no rows and makes it ready to run again
  // with new bindings, also when it failed.
  Status run();

  // The current row's values, columns numbered from 0. Ask for the type
  // first: reading a value as another type converts it for good. A text view
  // lasts until the next step.
  ValueType column_type(int column) const;
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  std::string_view column_text(int column) const;

 private:
  friend class Connection;
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}

  std::string error_text() const;

  sqlite3_stmt* statement_;
};

class Connection {
 public:
  // Opens `filename` with SQLite's open `flags` and sets the busy time-out.
  static Result<Connection> open(const char* filename, int flags, int busy_timeout_ms);

  Connection(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection& operator=(Connection&&) = delete;
  // Statements prepared on this connection must be gone before it.
  ~Connection();

  // Runs a script of one or more statements, ignoring any rows they answer.
  Status execute(const char* script);

  // Prepares exactly one statement.
  Result<Statement> prepare(std::string_view sql);

  // The raw handle, for what these owners do not cover (tests trace it).
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}

  std::string error_text() const;

  sqlite3* db_;
};

// A transaction begun with "BEGIN DEFERRED": it reads from one snapshot of
// the database from its first read on, and takes the write lock at its first
// write. It is rolled back when it goes out of scope without a commit, and
// must go out of scope before its connection.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);

  Transaction(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  Status commit();

 private:
  explicit Transaction(sqlite3* db) : db_(db) {}

  sqlite3* db_;  // null once committed or moved from
};

}  // namespace orvane
