// A fresh workspace database path per test, and direct SQL on that file so a
// test can arrange rows the store itself would never write and read back
// exactly what it stored.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app/folder_fixture.h"
#include "db/database.h"
#include "db/document_store.h"

namespace orvane::testing_support {

class DatabaseTest : public ::testing::Test {
 protected:
  std::filesystem::path database() const { return folder_.path() / "workspace" / "bookings.db"; }
  const std::filesystem::path& folder() const { return folder_.path(); }

  Connection connect() const {
    Result<Connection> connection = open_database(database());
    if (!connection) {
      // Nothing below can go on without the database.
      ADD_FAILURE() << connection.error().text();
      std::abort();
    }
    return std::move(*connection);
  }

  // Runs `script` on the database file before the store first opens it. A
  // table left from another layout is never altered by the store's schema
  // script, which only adds the tables that are missing.
  void execute_before_the_store(const std::string& script) const {
    std::filesystem::create_directories(database().parent_path());
    Result<Connection> raw =
        Connection::open(database().c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    ASSERT_TRUE(raw.has_value()) << raw.error().text();
    const Status done = raw->execute(script.c_str());
    ASSERT_TRUE(done.has_value()) << done.error().text();
  }

  void execute(const std::string& script) const {
    Connection connection = connect();
    const Status done = connection.execute(script.c_str());
    ASSERT_TRUE(done.has_value()) << done.error().text();
  }

  // The first column of every row, as text ("<null>" for NULL).
  std::vector<std::string> column_of(const std::string& sql) const {
    Connection connection = connect();
    Result<Statement> query = connection.prepare(sql);
    EXPECT_TRUE(query.has_value()) << query.error().text();
    std::vector<std::string> values;
    if (!query) return values;
    for (Result<bool> row = query->step(); row && *row; row = query->step()) {
      values.push_back(query->column_type(0) == Statement::ValueType::kNull
                           ? "<null>"
                           : std::string(query->column_text(0)));
    }
    return values;
  }

  std::string single_value(const std::string& sql) const {
    const std::vector<std::string> values = column_of(sql);
    EXPECT_EQ(values.size(), 1u) << sql;
    return values.empty() ? std::string() : values.front();
  }

  void save(const nlohmann::json& document) const {
    const Status saved = save_document(database(), document);
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
  }

  std::optional<nlohmann::json> load() const {
    Result<std::optional<nlohmann::json>> loaded = load_document(database());
    EXPECT_TRUE(loaded.has_value()) << loaded.error().text();
    return loaded ? *loaded : std::nullopt;
  }

  std::optional<std::string> setting(const std::string& key) const {
    Result<std::optional<std::string>> text = read_setting(database(), key);
    EXPECT_TRUE(text.has_value()) << text.error().text();
    return text ? *text : std::nullopt;
  }

 private:
  TempFolder folder_;
};

}  // namespace orvane::testing_support
