// The one reader of a workspace's stored document: the store's text as
// load_document gives it, an older store completed from bookings.json with
// exactly the fields its caller names, and the copy's own check.
#include "storage/stored_document.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"
#include "db/database.h"
#include "db/document_store.h"
#include "files/json_file.h"
#include "storage/document_validation.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::TempFolder;
using testing_support::valid_document;
using testing_support::write_file;

constexpr std::array<std::string_view, 1> kPassCode{"passCode"};
constexpr std::array<CollectionFields, 1> kClientPassCodes{{{"clients", kPassCode}}};
constexpr std::array<std::string_view, 1> kRoles{"roles"};

class StoredDocumentReader : public testing::Test {
 protected:
  fs::path workspace() const { return folder_.path(); }
  fs::path database() const { return workspace() / kDatabaseFileName; }

  void store(const json& document) const {
    ASSERT_TRUE(save_document(database(), document).has_value());
  }

  void execute(const std::string& sql) const {
    Result<Connection> connection = open_database(database());
    ASSERT_TRUE(connection.has_value());
    ASSERT_TRUE(connection->execute(sql.c_str()).has_value());
  }

  // What load_document gives, as compact text.
  std::string whole_text() const {
    Result<std::optional<json>> loaded = load_document(database());
    EXPECT_TRUE(loaded && *loaded);
    return loaded && *loaded ? (*loaded)->dump() : "";
  }

  // A store written before the extension record existed, its client without
  // the pass code that bookings.json holds, with other roles there.
  json store_without_extensions() const {
    json copy = valid_document();
    copy["clients"][0]["passCode"] = "PASS-1";
    copy["roles"] = json::array({"Owner", "Stylist"});
    store(valid_document());
    execute("DELETE FROM settings WHERE key = 'booking_extensions'");
    write_file(workspace() / kBookingsCopyFileName, copy.dump());
    return copy;
  }

  json read(const FieldsFromCopy& fields_from_copy) const {
    Result<std::optional<std::string>> text =
        read_stored_document_text(workspace(), fields_from_copy);
    EXPECT_TRUE(text && *text);
    return text && *text ? json::parse(**text) : json();
  }

 private:
  TempFolder folder_;
};

TEST_F(StoredDocumentReader, AStoreWithoutADocumentAnswersNone) {
  const Result<std::optional<std::string>> text = read_stored_document_text(workspace(), {});
  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_FALSE(text->has_value());
}

TEST_F(StoredDocumentReader, AStoredDocumentIsItsCompactText) {
  store(valid_document());
  const Result<std::optional<std::string>> text =
      read_stored_document_text(workspace(), {kClientPassCodes, kRoles});
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, whole_text());
}

TEST_F(StoredDocumentReader, AnOlderStoreTakesExactlyTheNamedFieldsFromTheCopy) {
  const json copy = store_without_extensions();

  const json records_only = read({kClientPassCodes, {}});
  EXPECT_EQ(records_only["clients"][0]["passCode"], "PASS-1");
  EXPECT_EQ(records_only["roles"], json::array());

  const json with_members = read({kClientPassCodes, kRoles});
  EXPECT_EQ(with_members["clients"][0]["passCode"], "PASS-1");
  EXPECT_EQ(with_members["roles"], copy["roles"]);

  const json nothing = read({});
  EXPECT_FALSE(nothing["clients"][0].contains("passCode"));
}

// A leading byte order mark in the extension record (only by hand) is read
// by the whole load; a store with an extension record takes nothing from
// the copy.
TEST_F(StoredDocumentReader, AnExtensionRecordOnlyTheWholeLoadReadsIsNotCompleted) {
  json copy = valid_document();
  copy["roles"] = json::array({"Owner", "Stylist"});
  store(valid_document());
  write_file(workspace() / kBookingsCopyFileName, copy.dump());
  execute("UPDATE settings SET value = char(65279) || value WHERE key = 'booking_extensions'");

  const Result<std::optional<std::string>> text =
      read_stored_document_text(workspace(), {kClientPassCodes, kRoles});
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, whole_text());
}

TEST_F(StoredDocumentReader, ADamagedStoreAnswersItsText) {
  store(valid_document());
  execute("UPDATE settings SET value = '{' WHERE key = 'shop_settings'");
  const Result<std::optional<std::string>> text = read_stored_document_text(workspace(), {});
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().text(), kDamagedFileText);
}

TEST(CheckedCopyText, IsTheCompactTextOfAValidCopyOrTheCheckThatFailed) {
  const Result<std::string> text = checked_copy_text(valid_document());
  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_EQ(*text, valid_document().dump());
  const Result<std::string> refused = checked_copy_text(json::array());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), kInvalidBookingDataText);
}

}  // namespace
}  // namespace orvane
