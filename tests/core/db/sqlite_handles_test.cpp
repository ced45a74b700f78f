/*
 * Exercises the SQLite wrappers Connection, Statement and Transaction against a new in-memory
 * database that the fixture opens for each test, holding one table t. The tests check several
 * behaviours. Text is bound by its length rather than as a C string. A failed run leaves the
 * statement ready to be rebound and run again. Errors carry SQLite's own message text. A
 * Transaction that is destroyed without commit undoes its work. Column types are reported as the
 * values were stored. count() reads the row total back as text, so the checks compare strings such
 * as "0" or "2".
 */
#include "db/sqlite_handles.h"

#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class SqliteHandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ":memory:" gives every test its own empty database, so rows inserted by one test never reach
    // another.
    Result<Connection> opened =
        Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    // The connection is held in an optional so it is filled only after open succeeds; a failing
    // ASSERT in SetUp returns early and leaves it empty.
    connection_.emplace(std::move(*opened));
    // Column v has no declared type, so it keeps whatever type is stored in it; k being the
    // primary key makes a second insert of the same key fail.
    ASSERT_TRUE(connection_->execute("CREATE TABLE t (k TEXT PRIMARY KEY, v)").has_value());
  }

  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  std::string count() {
    Result<Statement> query = connection_->prepare("SELECT count(*) FROM t");
    EXPECT_TRUE(query.has_value());
    EXPECT_TRUE(query->step().value_or(false));
    return std::string(query->column_text(0));
  }

  std::optional<Connection> connection_;
};

TEST_F(SqliteHandlesTest, EmptyTextIsBoundAsTextNotNull) {
  Result<Statement> query = connection_->prepare("SELECT typeof(?1), typeof(?2)");
  ASSERT_TRUE(query.has_value());
  // A default string_view has a null data pointer and length zero; it must still bind as empty
  // text, not SQL NULL, so typeof answers "text" for both parameters.
  ASSERT_TRUE(query->bind_text(1, std::string_view{}).has_value());
  ASSERT_TRUE(query->bind_text(2, "").has_value());
  ASSERT_TRUE(query->step().value_or(false));
  EXPECT_EQ(query->column_text(0), "text");
  EXPECT_EQ(query->column_text(1), "text");
}

TEST_F(SqliteHandlesTest, TextWithNulAndQuotesIsBoundWhole) {
  // Five bytes with a quote and an embedded NUL: binding by length stores all five, where a
  // C-string bind would stop at the NUL and store three.
  const std::string text("a'b\0c", 5);
  Result<Statement> insert = connection_->prepare("INSERT INTO t (k, v) VALUES ('x', ?1)");
  ASSERT_TRUE(insert.has_value());
  ASSERT_TRUE(insert->bind_text(1, text).has_value());
  ASSERT_TRUE(insert->run().has_value());
  Result<Statement> query = connection_->prepare("SELECT v FROM t");
  ASSERT_TRUE(query->step().value_or(false));
  EXPECT_EQ(query->column_text(0), text);
}

TEST_F(SqliteHandlesTest, FailedRunLeavesTheStatementReadyForTheNextRow) {
  Result<Statement> insert = connection_->prepare("INSERT INTO t (k) VALUES (?1)");
  ASSERT_TRUE(insert.has_value());
  ASSERT_TRUE(insert->bind_text(1, "a").has_value());
  ASSERT_TRUE(insert->run().has_value());
  // Running again with the same key "a" breaks the primary key, and the error text names the
  // column as t.k.
  const Status again = insert->run();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().text(), "UNIQUE constraint failed: t.k");
  // After the failure the same statement takes a new binding and runs, so the table ends with "a"
  // and "b" and count() answers "2".
  ASSERT_TRUE(insert->bind_text(1, "b").has_value());
  EXPECT_TRUE(insert->run().has_value());
  EXPECT_EQ(count(), "2");
}

TEST_F(SqliteHandlesTest, ErrorsCarryTheDatabaseText) {
  Result<Statement> missing = connection_->prepare("SELECT * FROM nowhere");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "no such table: nowhere");
  // The first statement of the script is valid; the error answered is that of the statement that
  // fails to parse.
  const Status script = connection_->execute("INSERT INTO t (k) VALUES ('a'); BOGUS;");
  ASSERT_FALSE(script.has_value());
  EXPECT_EQ(script.error().text(), R"(near "BOGUS": syntax error)");
}

TEST_F(SqliteHandlesTest, TransactionRollsBackUnlessCommitted) {
  {
    // Leaving this block destroys the uncommitted Transaction, which must undo the insert, so
    // count() answers "0" below.
    Result<Transaction> dropped = Transaction::begin(*connection_);
    ASSERT_TRUE(dropped.has_value());
    ASSERT_TRUE(connection_->execute("INSERT INTO t (k) VALUES ('gone')").has_value());
  }
  EXPECT_EQ(count(), "0");
  {
    Result<Transaction> kept = Transaction::begin(*connection_);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(connection_->execute("INSERT INTO t (k) VALUES ('kept')").has_value());
    // Only after commit does the row outlive the Transaction, giving a count of "1".
    ASSERT_TRUE(kept->commit().has_value());
  }
  EXPECT_EQ(count(), "1");
}

TEST_F(SqliteHandlesTest, ColumnTypesAreReportedAsStored) {
  Result<Statement> query = connection_->prepare("SELECT 1, 1.5, 'x', X'00', NULL");
  ASSERT_TRUE(query.has_value());
  ASSERT_TRUE(query->step().value_or(false));
  using Type = Statement::ValueType;
  EXPECT_EQ(query->column_type(0), Type::kInteger);
  EXPECT_EQ(query->column_type(1), Type::kReal);
  EXPECT_EQ(query->column_type(2), Type::kText);
  EXPECT_EQ(query->column_type(3), Type::kBlob);
  EXPECT_EQ(query->column_type(4), Type::kNull);
  // There is only one row, so a second step answers false; value_or(true) makes an error fail this
  // check as well.
  EXPECT_EQ(query->step().value_or(true), false);
}

// Needs no fixture: a database file under a folder that does not exist cannot be created, and the
// error carries SQLite's message.
TEST(SqliteConnectionTest, OpenFailureAnswersTheDatabaseText) {
  Result<Connection> opened =
      Connection::open("/nonexistent-folder/x.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().text(), "unable to open database file");
}

}  // namespace
}  // namespace orvane
