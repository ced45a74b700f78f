/*
 * Checks load_document_text against load_document as its reference. For every stored state, the
 * text must equal the dump of the tree load_document returns, and "no document" must match "no
 * document". A failure must carry the same text and kind. The fixture's
 * expect_text_of_the_loaded_document makes that comparison, and set_extension_record overwrites
 * the raw record after a save so that shapes a save never writes can be tried. Suites run this
 * over stored documents and the shared record cases. Single tests cover repeated ids, absent
 * documents, the order faults are named in, kept values, a store without a record, and records
 * only the stricter parser refuses.
 */
#include "db/document_text.h"

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking_corpus.h"
#include "db/document_store.h"
#include "db_test_support.h"
#include "extension_record_cases.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::DatabaseTest;

// Asks to keep no values, so a load returns the text and its other members only.
constexpr KeptKeys kNothingKept{};

// `text` as an SQL string literal.
std::string sql_text(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

class DocumentTextTest : public DatabaseTest {
 protected:
  // The text load against load_document: the same failure, no document for
  // none, or exactly the text the library writes for the loaded document.
  void expect_text_of_the_loaded_document() const {
    const Result<std::optional<json>> tree = load_document(database());
    const Result<std::optional<StoredDocumentText>> text =
        load_document_text(database(), kNothingKept);
    // Streams whichever side's error exists, so a mismatch in success shows the failure that did
    // occur.
    ASSERT_EQ(text.has_value(), tree.has_value())
        << (tree ? text.error().text() : tree.error().text());
    if (!tree) {
      EXPECT_EQ(text.error().text(), tree.error().text());
      EXPECT_EQ(text.error().kind(), tree.error().kind());
      return;
    }
    // Both must agree on whether a document exists before their contents are compared.
    ASSERT_EQ(text->has_value(), tree->has_value());
    if (*tree) {
      // Exact text, so key order, escapes and number forms must all match the library's dump.
      EXPECT_EQ((*text)->text, (*tree)->dump());
    }
  }

  // INSERT OR REPLACE overwrites the record a save wrote, storing the given text as it is.
  void set_extension_record(std::string_view record) const {
    execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('booking_extensions', " +
            sql_text(record) + ")");
  }
};

// Documents as the store keeps them: texts that need escapes, numbers of
// every form the columns and entries hold, and a busy shop's document. Each
// is built when its case runs: every case starts a process of its own, and
// the busy shop's document takes a while to build.
struct StoredCase {
  std::string name;
  json (*document)();
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class StoredDocumentTextTest : public DocumentTextTest,
                               public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredDocumentTextTest, IsTheTextOfTheLoadedDocument) {
  save(GetParam().document());
  expect_text_of_the_loaded_document();
}

// NumbersOfEveryForm holds negative zero, very large and very small doubles, an unsigned integer
// and an inexact sum. dump prints each of these in its own form, and the text must reproduce it.
INSTANTIATE_TEST_SUITE_P(
    Documents, StoredDocumentTextTest,
    ::testing::Values(
        StoredCase{"SettingsOnly", [] { return json{{"settings", json::object()}}; }},
        StoredCase{"TextsThatNeedEscapes", [] {
          return json::parse(R"({"settings": {"business": "Caf\u00e9 \"Zo\u00eb\"\n\t\u0001"},
                     "clients": [{"id": "c\\1", "name": "\u00c9mile \ud83d\ude00",
                                  "notes": "line\r\nbreak\u001f", "passCode": "/"}],
                     "staff": [{"id": "s1", "name": "</script>", "photo": "\u007f"}]})");
        }},
        StoredCase{"NumbersOfEveryForm", [] {
          return json::parse(R"({"services": [
                     {"id": "v1", "name": "a", "duration": 45, "price": 12.5,
                      "pricingMode": "duration", "baseDuration": 30, "basePrice": 0.1},
                     {"id": "v2", "name": "b", "duration": -3, "price": 1e21,
                      "basePrice": -0.0, "baseDuration": 18446744073709551615},
                     {"id": "v3", "name": "c", "price": 123456789.123, "basePrice": 1e-7}],
                     "appointments": [{"id": "a1", "date": "2030-01-01", "time": "09:00",
                                       "price": 0.30000000000000004, "deposit": 100}]})");
        }},
        StoredCase{"BusyShop", [] { return bench::booking_corpus({600, 5}, "2030-01-07"); }}),
    [](const auto& param_info) { return param_info.param.name; });

// Extension records a load must read as load_document does, over records
// whose ids some entries share.
class ExtensionRecordTextTest
    : public DocumentTextTest,
      public ::testing::WithParamInterface<testing_support::RecordCase> {
 protected:
  // The save comes first because it writes its own extension record, which the case's text then
  // replaces. The ids match those the shared cases name, and the service without an id can receive
  // no entry.
  void SetUp() override {
    save(json::parse(R"({"settings": {},
      "appointments": [{"id": "a1", "date": "2030-01-01", "time": "09:00"},
                       {"id": "a2", "date": "2030-01-01", "time": "10:00"},
                       {"id": "a3", "date": "2030-01-02", "time": "09:00"}],
      "clients": [{"id": "c1", "name": "Bob"}, {"id": "c2", "name": "Ann"}],
      "staff": [{"id": "s1", "name": "Zoe"}],
      "services": [{"id": "v1", "name": "Cut"}, {"name": "no id"}]})"));
    set_extension_record(GetParam().record);
  }
};

TEST_P(ExtensionRecordTextTest, IsReadAsLoadDocumentReadsIt) {
  expect_text_of_the_loaded_document();
}

INSTANTIATE_TEST_SUITE_P(Records, ExtensionRecordTextTest,
                         ::testing::ValuesIn(testing_support::extension_record_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The staff table is created before the store's own, with nothing stopping a repeated id, so two
// rows share s1. The entry for s1 reaches the first row only; the second gets null for photo.
TEST_F(DocumentTextTest, RepeatedIdInATableOfAnotherLayoutGivesTheEntryOnce) {
  execute_before_the_store(
      "CREATE TABLE staff (id TEXT, name TEXT, role TEXT, color TEXT, active INTEGER);"
      "INSERT INTO staff VALUES ('s1', 'Zoe', '', '', 1);"
      "INSERT INTO staff VALUES ('s1', 'Zoe again', '', '', 0);");
  set_extension_record(R"({"staffMeta": {"s1": {"photo": "p", "availability": {"x": 1}}}})");
  expect_text_of_the_loaded_document();
  const Result<std::optional<StoredDocumentText>> text =
      load_document_text(database(), kNothingKept);
  ASSERT_TRUE(text.has_value() && text->has_value());
  const json staff = json::parse((*text)->text).at("staff");
  EXPECT_EQ(staff.at(0).at("photo"), "p");
  EXPECT_TRUE(staff.at(1).at("photo").is_null());
}

// Three states, each matched against load_document: a fresh database, a record with no table rows,
// and that record replaced by a blob.
TEST_F(DocumentTextTest, NoDocumentWhereLoadDocumentHasNone) {
  expect_text_of_the_loaded_document();  // a fresh database
  set_extension_record(R"({"roles": ["Owner"]})");
  expect_text_of_the_loaded_document();  // an extension record alone
  const Result<std::optional<StoredDocumentText>> text =
      load_document_text(database(), kNothingKept);
  ASSERT_TRUE(text.has_value());
  EXPECT_FALSE(text->has_value());
  execute("UPDATE settings SET value = X'7B7D' WHERE key = 'booking_extensions'");
  expect_text_of_the_loaded_document();  // alone and of the wrong type
}

TEST_F(DocumentTextTest, FailsWhereLoadDocumentFailsWithItsText) {
  const json document = json::parse(R"({"settings": {"business": "Studio"},
      "clients": [{"id": "c1", "name": "Bob"}], "staff": [{"id": "s1", "name": "Zoe"}]})");
  // Each breakage leaves a wrong-typed or non-UTF-8 value in a column, or damaged text in a
  // settings row. Where two are combined, the comments say which one both functions must name.
  const std::vector<std::string> breakages{
      "UPDATE clients SET regular = 'yes'",
      "UPDATE clients SET notes = CAST(X'C328' AS TEXT)",
      "UPDATE staff SET id = X'00'",
      "UPDATE settings SET value = '{\"roles\": [' WHERE key = 'shop_settings'",
      "UPDATE settings SET value = X'7B7D' WHERE key = 'booking_extensions'",
      // Both a wrong column and a damaged record: the column is named first.
      "UPDATE settings SET value = '[' WHERE key = 'booking_extensions';"
      "UPDATE staff SET active = 1.5",
      // A record of the wrong type is named after the columns and the shop
      // settings too.
      "UPDATE settings SET value = X'7B7D' WHERE key = 'booking_extensions';"
      "UPDATE staff SET active = 1.5",
      "UPDATE settings SET value = CAST(X'C328' AS TEXT) WHERE key = 'booking_extensions';"
      "UPDATE settings SET value = '[' WHERE key = 'shop_settings'"};
  // A fresh save before each breakage, so only that breakage is in the store.
  for (const std::string& breakage : breakages) {
    SCOPED_TRACE(breakage);
    save(document);
    execute(breakage);
    expect_text_of_the_loaded_document();
    // Guards against both loads wrongly succeeding, which the comparison alone would accept.
    EXPECT_FALSE(load_document_text(database(), kNothingKept).has_value());
  }
}

TEST_F(DocumentTextTest, KeepsTheAskedValuesOfEachRecordInDocumentOrder) {
  save(json::parse(R"({"settings": {"business": "Studio"},
      "clients": [{"id": "c2", "name": "Zed", "passCode": "Z", "email": "z@x"},
                  {"id": "c1", "name": "Ann", "phone": "1", "cardCode": "old"}],
      "waitlist": [{"id": "w1", "phone": "2"}]})"));
  // A column's key, extra keys, and a key the store does not keep.
  constexpr std::array<std::string_view, 4> kClientKeys{"cardCode", "phone", "email", "shoeSize"};
  KeptKeys kept{};
  // Only index 1, the clients, asks for values; every other index asks for none, so kept[0] stays
  // empty.
  kept[1] = kClientKeys;
  const Result<std::optional<StoredDocumentText>> text = load_document_text(database(), kept);
  ASSERT_TRUE(text.has_value() && text->has_value()) << (text ? "" : text.error().text());
  const StoredDocumentText& loaded = **text;
  // Four values per client in key order, with clients in loaded order, which puts c1 before c2
  // though the save gave c2 first. cardCode reads the card_code column, so c2 gives its passCode
  // "Z". Phone and email come from the extension entries, and shoeSize, which the store does not
  // keep, is null.
  EXPECT_EQ(loaded.kept[1], (std::vector<json>{"old", "1", nullptr, nullptr,  //
                                               "Z", nullptr, "z@x", nullptr}));
  EXPECT_TRUE(loaded.kept[0].empty());
  EXPECT_EQ(loaded.settings, json({{"business", "Studio"}}));
  EXPECT_EQ(loaded.waitlist, json::parse(R"([{"id": "w1", "phone": "2"}])"));
  EXPECT_TRUE(loaded.has_extension_record);
}

TEST_F(DocumentTextTest, TellsAStoreWithoutExtensionRecordApart) {
  // A direct insert leaves the settings table without an extension record, unlike a save.
  execute("INSERT INTO clients (id, name) VALUES ('c1', 'Bob')");
  expect_text_of_the_loaded_document();
  const Result<std::optional<StoredDocumentText>> text =
      load_document_text(database(), kNothingKept);
  ASSERT_TRUE(text.has_value() && text->has_value());
  EXPECT_FALSE((*text)->has_extension_record);
  // Without a record the waitlist is an empty array rather than absent.
  EXPECT_EQ((*text)->waitlist, json::array());
}

// What only the stricter parser refuses is a damaged store by its kind, so a
// caller can let load_document decide.
TEST_F(DocumentTextTest, ARecordOnlyLoadDocumentReadsIsADamagedStore) {
  for (const char* sql :
       {"UPDATE settings SET value = char(65279) || value WHERE key = 'booking_extensions'",
        "UPDATE settings SET value = '{\"roles\": [18446744073709551616]}' "
        "WHERE key = 'booking_extensions'"}) {
    SCOPED_TRACE(sql);
    // A fresh save for each record, so the second case does not see the first one's change.
    save(json::parse(R"({"settings": {}, "clients": [{"id": "c1", "name": "Bob"}]})"));
    execute(sql);
    const Result<std::optional<StoredDocumentText>> text =
        load_document_text(database(), kNothingKept);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().text(), kDamagedFileText);
    EXPECT_EQ(text.error().kind(), ErrorKind::kDamagedStore);
    EXPECT_TRUE(load_document(database()).has_value());
  }
}

}  // namespace
}  // namespace orvane
