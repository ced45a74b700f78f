/*
 * Checks the extension record against two references built on plain nlohmann values. For writing,
 * reference_text builds the record rule by rule as an object and dumps it, and
 * extension_record_text must give the same text for each document, a busy shop's included. For
 * reading, merged_whole parses the stored text whole and copies entry values into records.
 * merge_extension_record must then leave the same records and return the same roles, role colours
 * and waitlist over the shared cases. Both references take members, collections and kept keys from
 * meta_members.
 */
#include "db/extension_record.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking_corpus.h"
#include "extension_record_cases.h"
#include "db/stored_json.h"
#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;

// Extension member name, the document collection its entries come from, and the keys each entry
// keeps.
struct MetaMember {
  const char* member;
  const char* collection;
  std::vector<const char*> keys;
};

// Built once on first use. Its order (staff, services, clients, appointments) is what kMetaOf
// indexes into.
const std::vector<MetaMember>& meta_members() {
  static const std::vector<MetaMember> kMembers{
      {"staffMeta", "staff", {"employeeCode", "photo", "availability"}},
      {"serviceMeta", "services", {"pricingMode", "baseDuration", "basePrice"}},
      {"clientMeta",
       "clients",
       {"passCode", "barcodeCode", "phone", "email", "nic", "gender", "addressLine1",
        "addressLine2", "city", "postalCode"}},
      {"appointmentMeta",
       "appointments",
       {"phone", "email", "nic", "gender", "addressLine1", "addressLine2", "city", "postalCode"}},
  };
  return kMembers;
}

// The record built as a JSON object, rule by rule, and written by the library.
std::string reference_text(const json& document) {
  // Copies the member whatever its type, falling back only when the document is not an object or
  // lacks the key.
  const auto member_or = [&document](const char* key, json fallback) {
    return document.is_object() && document.contains(key) ? document.at(key) : fallback;
  };
  json record = {{"roles", member_or("roles", json::array())},
                 {"roleColors", member_or("roleColors", json::object())},
                 {"waitlist", member_or("waitlist", json::array())}};
  for (const MetaMember& meta : meta_members()) {
    json map = json::object();
    const json records = member_or(meta.collection, nullptr);
    // A collection that is not an array contributes no entries, but its member still appears as an
    // empty map.
    for (const json& item : records.is_array() ? records : json::array()) {
      // Only object records with a string id count; an empty string is still a string, so id ""
      // gets an entry.
      if (!item.is_object() || !item.contains("id") || !item.at("id").is_string()) continue;
      json entry = json::object();
      // Every kept key is written, null where the record lacks it.
      for (const char* key : meta.keys) entry[key] = item.contains(key) ? item.at(key) : nullptr;
      // A later record with the same id replaces the earlier entry whole, not key by key.
      map[item.at("id").get<std::string>()] = std::move(entry);
    }
    record[meta.member] = std::move(map);
  }
  // nlohmann keeps object keys sorted, so members and ids come out in byte order, which
  // IdsInByteOrder checks.
  return record.dump();
}

std::string text_of(const json& document) {
  // Records the failure with its text and returns an empty string, so the caller's comparison
  // fails as well.
  Result<std::string> text = extension_record_text(document);
  EXPECT_TRUE(text.has_value()) << text.error().text();
  return text.value_or("");
}

struct DocumentCase {
  std::string name;
  std::string document;
};

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

class ExtensionRecordTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ExtensionRecordTest, IsTheTextOfTheRecordBuiltAsAnObject) {
  const json document = json::parse(GetParam().document);
  EXPECT_EQ(text_of(document), reference_text(document));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ExtensionRecordTest,
    ::testing::Values(
        DocumentCase{"Empty", "{}"}, DocumentCase{"NotAnObject", "[1, 2]"},
        DocumentCase{"TopLevelMembersOfAnyType",
                     R"({"roles": "Owner", "roleColors": [1], "waitlist": {"w": null}})"},
        DocumentCase{"CollectionsNotArrays",
                     R"({"staff": {"id": "s1"}, "clients": "c1", "appointments": null})"},
        DocumentCase{"RecordsWithoutTextIds",
                     R"({"staff": [{"id": 5, "photo": "p"}, "s1", null, {"photo": "q"},
                                   {"id": "", "photo": "empty id"}]})"},
        DocumentCase{"LaterRecordWithTheSameIdWins",
                     R"({"clients": [{"id": "c1", "passCode": "first", "phone": "1"},
                                     {"id": "c2"},
                                     {"id": "c1", "passCode": "second"},
                                     {"id": "c1", "email": "third"}]})"},
        DocumentCase{"IdsInByteOrder",
                     R"({"appointments": [{"id": "b"}, {"id": "B"}, {"id": "\u00e9"},
                                          {"id": "a\"\\\n"}, {"id": "a"}, {"id": "10"},
                                          {"id": "9"}]})"},
        DocumentCase{"ValuesOfAnyType",
                     R"({"staff": [{"id": "s1", "availability": {"days": [{"open": "09:00"}],
                                    "timeOff": []}, "photo": null, "employeeCode": 7.5}],
                         "services": [{"id": "v1", "basePrice": -0.0, "baseDuration": 1e3,
                                       "pricingMode": ["duration"]}]})"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(ExtensionRecordCorpusTest, IsTheTextOfTheRecordBuiltAsAnObject) {
  const json document = bench::booking_corpus({600, 5}, "2030-01-07");
  EXPECT_EQ(text_of(document), reference_text(document));
}

// A std::string can hold any bytes, so the bad sequences reach the check: one in a client id, one
// in a waitlist value the record copies.
TEST(ExtensionRecordRefusalTest, RefusesTextThatIsNotUtf8InIdsAndValues) {
  for (const char* document : {R"({"clients": [{"id": "c\u00e9", "phone": 1}]})",
                               R"({"waitlist": [{"notes": "x"}]})"}) {
    json value = json::parse(document);
    if (value.contains("clients")) value["clients"][0]["id"] = "c\xC3";
    if (value.contains("waitlist")) value["waitlist"][0]["notes"] = "\xFF";
    const Result<std::string> text = extension_record_text(value);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().text(), kInvalidUtf8Text);
  }
}

// ---------------------------------------------------------------------------
// Reading the record into loaded records

// Records as the tables give them: objects with text ids. The staff table
// repeats an id, as only a table of another layout can; the service without
// an id gets nothing.
std::array<json, 4> loaded_collections() {
  // Order is appointments, clients, staff, services, matching kMetaOf.
  return {json::parse(R"([{"id": "a1", "notes": ""}, {"id": "a2"}, {"id": "a3"}])"),
          json::parse(R"([{"id": "c1", "name": "Bob"}, {"id": "c2", "name": "Ann"}])"),
          json::parse(R"([{"id": "s1", "name": "Zoe"}, {"id": "s1", "name": "Zoe again"}])"),
          json::parse(R"([{"id": "v1"}, {"name": "no id"}])")};
}

// The record parsed whole, then taken apart entry by entry, record by record.
std::optional<ExtensionMembers> merged_whole(std::string_view text, std::array<json, 4>& records) {
  // Text the stricter parser refuses gives no members, which merge_extension_record must match.
  std::optional<json> record = parse_stored_record(text);
  if (!record) return std::nullopt;
  // The members of meta_members() for appointments, clients, staff, services.
  constexpr std::array<std::size_t, 4> kMetaOf{3, 2, 0, 1};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const MetaMember& meta = meta_members()[kMetaOf[i]];
    const auto map = record->find(meta.member);
    // A missing or non-object map leaves that collection's records untouched.
    if (map == record->end() || !map->is_object()) continue;
    for (json& item : records[i]) {
      // Skips the service without an id; every other id here is text.
      if (!item.contains("id")) continue;
      const auto entry = map->find(item["id"].get<std::string>());
      if (entry == map->end() || !entry->is_object()) continue;
      for (const char* key : meta.keys) {
        const auto value = entry->find(key);
        // Only keys present in the entry are copied, so absent ones stay off the record rather
        // than becoming null. Moving leaves null in the parsed entry, so a second record with the
        // same id, like the repeated s1, receives null for each such key.
        if (value != entry->end()) item[key] = std::move(*value);
      }
    }
  }
  ExtensionMembers members;
  // Copies a whole member of any type, or nothing when the key is absent.
  const auto take = [&record](const char* key) {
    const auto member = record->find(key);
    return member == record->end() ? std::optional<json>() : std::optional<json>(*member);
  };
  members.roles = take("roles");
  members.role_colors = take("roleColors");
  members.waitlist = take("waitlist");
  return members;
}

class ExtensionMergeTest : public ::testing::TestWithParam<testing_support::RecordCase> {};

TEST_P(ExtensionMergeTest, GivesWhatTakingTheParsedRecordApartGives) {
  const std::string& text = GetParam().record;
  std::array<json, 4> expected = loaded_collections();
  const std::optional<ExtensionMembers> expected_members = merged_whole(text, expected);
  std::array<json, 4> merged = loaded_collections();
  const std::optional<ExtensionMembers> members = merge_extension_record(text, merged);
  // Presence must agree first; when both refuse the text there is nothing more to compare.
  ASSERT_EQ(members.has_value(), expected_members.has_value());
  if (!members) return;
  EXPECT_EQ(members->roles, expected_members->roles);
  EXPECT_EQ(members->role_colors, expected_members->role_colors);
  EXPECT_EQ(members->waitlist, expected_members->waitlist);
  for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i], expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Records, ExtensionMergeTest,
                         ::testing::ValuesIn(testing_support::extension_record_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace orvane
