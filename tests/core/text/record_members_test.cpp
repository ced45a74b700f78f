/*
 * Checks MemberLookup, built once from a fixed list of keys, against looking up each key by
 * itself. For each record, find fills one pointer per key, in the order the keys were given, with
 * either the member or null. The records include objects with and without the keys, keys that
 * differ only in case, and values that are not objects, which find nothing.
 */
#include "text/record_members.h"

#include <array>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using nlohmann::json;

// What looking each key up gives.
std::vector<const json*> one_by_one(const json& record, std::span<const std::string_view> keys) {
  std::vector<const json*> members;
  for (std::string_view key : keys) {
    // A record that is not an object is never searched, so arrays, strings and null give null for
    // every key.
    const auto found = record.is_object() ? record.find(key) : record.end();
    members.push_back(found == record.end() ? nullptr : &*found);
  }
  return members;
}

TEST(MemberLookup, FindsWhatLookingEachKeyUpFinds) {
  // Keys in no particular order, some sharing a prefix, one that sorts
  // before every member and one after.
  constexpr std::array<std::string_view, 8> kKeys{"phone", "id",  "a",         "zz",
                                                  "price", "pr", "addressLine1", "Phone"};
  const MemberLookup lookup(kKeys);
  ASSERT_EQ(lookup.size(), kKeys.size());
  const std::vector<json> records = {
      json::parse(R"({"id": "a1", "phone": null, "price": 5, "addressLine1": "x", "notes": ""})"),
      json::parse(R"({"Phone": 1, "pr": [], "zz": {}, "zzz": 2, "a": false})"),
      json::parse(R"({"other": 1})"),
      json::object(),
      json::array({1, 2}),
      json("id"),
      json(nullptr),
  };
  // found is sized once and reused across records, so find must overwrite every slot, including
  // slots an earlier record filled.
  std::vector<const json*> found(kKeys.size());
  for (const json& record : records) {
    lookup.find(record, found);
    EXPECT_EQ(found, one_by_one(record, kKeys)) << record.dump();
  }
}

}  // namespace
}  // namespace orvane
