/*
 * Tests `open_database`. On a fresh path it must create the missing folders with mode 0700 and the
 * file with mode 0600, build the six tables and four indexes, and set WAL journaling, foreign
 * keys, NORMAL synchronous and a 5000 ms busy timeout. A parameterized test pins the exact columns
 * of each table. Reopening must keep existing rows. Bad paths must fail with fixed texts and leave
 * nothing on disk. Every test works in `DatabaseTest`'s fresh temporary folder.
 */
#include "db/database.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/document_store.h"
#include "db_test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::DatabaseTest;
using testing_support::permissions_of;
using testing_support::tree_of;
using testing_support::write_file;

using DatabaseOpenTest = DatabaseTest;

TEST_F(DatabaseOpenTest, FreshNestedPathGetsFoldersTablesIndexesAndModes) {
  // Three parent folders are missing, so the open must create every level, not just the last one.
  const fs::path path = folder() / "a" / "b" / "c" / "bookings.db";
  Result<Connection> connection = open_database(path);
  ASSERT_TRUE(connection.has_value()) << connection.error().text();
  EXPECT_TRUE(fs::is_regular_file(path));
  // Only the top and the deepest created folders are checked. The modes are octal permission bits.
  EXPECT_EQ(permissions_of(folder() / "a"), 0700u);
  EXPECT_EQ(permissions_of(folder() / "a" / "b" / "c"), 0700u);
  EXPECT_EQ(permissions_of(path), 0600u);

  // Lists schema objects of one type by name, skipping SQLite's internal `sqlite_`-prefixed
  // objects such as automatic indexes. `step().value_or(false)` ends the loop on an error as well
  // as after the last row.
  auto names_of = [&](const char* type) {
    Result<Statement> query = connection->prepare(
        "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
    EXPECT_TRUE(query.has_value());
    std::vector<std::string> names;
    EXPECT_TRUE(query->bind_text(1, type).has_value());
    while (query->step().value_or(false)) names.emplace_back(query->column_text(0));
    return names;
  };
  // The list must be exactly these names, so a new table or index has to be added here as well.
  EXPECT_EQ(names_of("table"), (std::vector<std::string>{"appointments", "clients", "services",
                                                         "settings", "staff", "users"}));
  EXPECT_EQ(names_of("index"),
            (std::vector<std::string>{"idx_appointments_date", "idx_appointments_staff",
                                      "idx_clients_card", "idx_clients_name"}));

  auto pragma = [&](const char* sql) {
    Result<Statement> query = connection->prepare(sql);
    EXPECT_TRUE(query.has_value());
    EXPECT_TRUE(query->step().value_or(false)) << sql;
    return std::string(query->column_text(0));
  };
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(pragma("PRAGMA synchronous"), "1");  // NORMAL
  // The busy timeout is in milliseconds.
  EXPECT_EQ(pragma("PRAGMA busy_timeout"), "5000");
}

// Each table's columns as "name type notnull default pk", so that a changed
// declaration shows up.
struct TableLayoutCase {
  std::string table;
  std::vector<std::string> columns;
};

void PrintTo(const TableLayoutCase& c, std::ostream* out) { *out << c.table; }

class DatabaseSchemaTest : public DatabaseTest,
                           public ::testing::WithParamInterface<TableLayoutCase> {};

TEST_P(DatabaseSchemaTest, TableHasExactlyItsDeclaredColumns) {
  const std::vector<std::string> columns = column_of(
      "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '-') || ' ' "
      "|| pk FROM pragma_table_info('" +
      GetParam().table + "') ORDER BY cid");
  EXPECT_EQ(columns, GetParam().columns);
}

// Each `id` shows notnull 0 with pk 1: the primary key carries no NOT NULL flag of its own. The
// last argument names each instance after its table.
INSTANTIATE_TEST_SUITE_P(
    EveryTable, DatabaseSchemaTest,
    ::testing::Values(TableLayoutCase{"settings", {"key TEXT 0 - 1", "value TEXT 1 - 0"}},
                      TableLayoutCase{"users",
                                      {"id TEXT 0 - 1", "email TEXT 1 - 0", "name TEXT 1 - 0",
                                       "password_salt TEXT 1 - 0", "password_hash TEXT 1 - 0",
                                       "business_name TEXT 1 '' 0", "category TEXT 1 '' 0",
                                       "phone TEXT 1 '' 0", "created_at INTEGER 1 - 0"}},
                      TableLayoutCase{
                          "appointments",
                          {"id TEXT 0 - 1", "client_id TEXT 1 '' 0", "client TEXT 1 - 0",
                           "contact TEXT 1 '' 0", "service TEXT 1 - 0", "staff TEXT 1 - 0",
                           "date TEXT 1 - 0", "time TEXT 1 - 0", "duration INTEGER 1 60 0",
                           "price REAL 1 0 0", "deposit REAL 1 0 0", "status TEXT 1 'Confirmed' 0",
                           "notes TEXT 1 '' 0", "created_at TEXT 1 '' 0"}},
                      TableLayoutCase{"clients",
                                      {"id TEXT 0 - 1", "name TEXT 1 - 0", "contact TEXT 1 '' 0",
                                       "notes TEXT 1 '' 0", "card_code TEXT 1 '' 0",
                                       "regular INTEGER 1 0 0", "created_at TEXT 1 '' 0"}},
                      TableLayoutCase{"staff",
                                      {"id TEXT 0 - 1", "name TEXT 1 - 0", "role TEXT 1 '' 0",
                                       "color TEXT 1 '#6366f1' 0", "active INTEGER 1 1 0"}},
                      TableLayoutCase{"services",
                                      {"id TEXT 0 - 1", "name TEXT 1 - 0", "category TEXT 1 '' 0",
                                       "duration INTEGER 1 60 0", "price REAL 1 0 0"}}),
    [](const auto& param_info) { return param_info.param.table; });

TEST_F(DatabaseOpenTest, ReopeningKeepsRowsAndUsersStaysEmpty) {
  // `save` stores the settings object under the key `shop_settings` as compact JSON, as the first
  // query below shows.
  save({{"settings", {{"business", "Kept"}}}, {"staff", {{{"id", "s1"}, {"name", "Ann"}}}}});
  // Three more opens of the same file: the schema step must be repeatable without losing rows, and
  // no open or save adds a user.
  for (int open = 0; open < 3; ++open) {
    ASSERT_TRUE(open_database(database()).has_value());
  }
  EXPECT_EQ(single_value("SELECT value FROM settings WHERE key = 'shop_settings'"),
            R"({"business":"Kept"})");
  EXPECT_EQ(column_of("SELECT name FROM staff"), std::vector<std::string>{"Ann"});
  EXPECT_EQ(single_value("SELECT count(*) FROM users"), "0");
}

struct InvalidPathCase {
  std::string name;
  std::string path;
};

void PrintTo(const InvalidPathCase& c, std::ostream* out) { *out << c.name; }

class InvalidDatabasePathTest : public DatabaseTest,
                                public ::testing::WithParamInterface<InvalidPathCase> {};

TEST_P(InvalidDatabasePathTest, AnswersInvalidPathAndCreatesNothing) {
  // A bare file name must not be created beside the test's working folder.
  const fs::path before = fs::current_path();
  // Switching the working folder makes a relative path resolve inside the temporary folder, so
  // anything it created would show up in `tree_of`.
  fs::current_path(folder());
  Result<Connection> connection = open_database(GetParam().path);
  // Restored before any assertion, so a failed ASSERT cannot leave later tests in the wrong
  // folder.
  fs::current_path(before);
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().text(), kInvalidDatabasePathText);
  EXPECT_TRUE(tree_of(folder()).empty());
}

// The empty path, a relative bare file name and the root all give the same text.
INSTANTIATE_TEST_SUITE_P(Paths, InvalidDatabasePathTest,
                         ::testing::Values(InvalidPathCase{"Empty", ""},
                                           InvalidPathCase{"BareFileName", "bookings.db"},
                                           InvalidPathCase{"Root", "/"}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(DatabaseOpenTest, FileInTheFolderPlaceGivesTheSystemTextAlone) {
  // A regular file sits where a parent folder must go, so creating the folders fails. The error is
  // the system's message alone, with none of the prefixes the other failures carry.
  write_file(folder() / "blocker", "not a folder");
  Result<Connection> connection = open_database(folder() / "blocker" / "ws" / "bookings.db");
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().text(), "Not a directory");
  // Only the blocker file remains; nothing was created beside it.
  EXPECT_EQ(tree_of(folder()).size(), 1u);
}

TEST_F(DatabaseOpenTest, PathWithNulFailsToOpenAndCreatesNothing) {
  // The explicit length 4 keeps the embedded NUL, where a C-string literal would stop. The folder
  // name is therefore 'w', 's', NUL, 'x'.
  const fs::path path = folder() / std::string("ws\0x", 4) / "bookings.db";
  Result<Connection> connection = open_database(path);
  ASSERT_FALSE(connection.has_value());
  EXPECT_TRUE(connection.error().text().starts_with(kCannotOpenDatabasePrefix))
      << connection.error().text();
  // Nothing was created, not even a folder named after the part of the name before the NUL.
  EXPECT_TRUE(tree_of(folder()).empty());
}

TEST_F(DatabaseOpenTest, FolderInTheFilePlaceCannotBeOpened) {
  // A folder occupies the database's own path, so only the file open itself can fail.
  fs::create_directories(database());
  Result<Connection> connection = open_database(database());
  ASSERT_FALSE(connection.has_value());
  EXPECT_TRUE(connection.error().text().starts_with(kCannotOpenDatabasePrefix))
      << connection.error().text();
}

TEST_F(DatabaseOpenTest, FileThatIsNotADatabaseFailsTheSchemaAndIsLeftAsItIs) {
  // 4096 bytes of 'x' are not a valid database header, so the first schema statement fails with
  // SQLite's "file is not a database".
  const std::string text(4096, 'x');
  write_file(database(), text);
  auto error_of = [](const auto& result) {
    return result ? std::string("<succeeded>") : std::string(result.error().text());
  };
  const std::string expected = std::string(kSchemaFailedPrefix) + "file is not a database";
  // Each of the four entry points, loading and saving included, fails with the same prefixed text.
  EXPECT_EQ(error_of(open_database(database())), expected);
  EXPECT_EQ(error_of(load_document(database())), expected);
  EXPECT_EQ(error_of(read_setting(database(), kExtensionsKey)), expected);
  EXPECT_EQ(error_of(save_document(database(), nlohmann::json::object())), expected);
  // The folder still holds only this one file, byte for byte: no journal files beside it and no
  // rewritten content.
  EXPECT_EQ(tree_of(database().parent_path()),
            (std::map<std::string, std::string>{{"bookings.db", text}}));
}

}  // namespace
}  // namespace orvane
