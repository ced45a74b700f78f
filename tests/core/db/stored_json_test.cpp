/*
 * Tests the helpers that check and read JSON held in the database. check_storable refuses values
 * nested deeper than kMaxStoredDepth and invalid UTF-8 in values or keys. parse_stored_record
 * answers only a single whole value within that limit. parse_stored_member is checked against
 * parse_stored_record followed by a key lookup, so both must refuse the same texts. A missing key,
 * or a record that is not an object, must read as JSON null.
 */
#include "db/stored_json.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/files/nested_json.h"
#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::nested_arrays;

TEST(CheckStorableTest, AllowsTheSameDepthAsTheStoredFiles) {
  // The limit is inclusive: arrays nested exactly kMaxStoredDepth deep pass, and one level more is
  // refused with kTooDeepText.
  EXPECT_TRUE(check_storable(nested_arrays(kMaxStoredDepth)).has_value());
  const Status deeper = check_storable(nested_arrays(kMaxStoredDepth + 1));
  ASSERT_FALSE(deeper.has_value());
  EXPECT_EQ(deeper.error().text(), kTooDeepText);
  // The JSON copy's writer must accept whatever the store accepts.
  EXPECT_TRUE(to_stored_json(nested_arrays(kMaxStoredDepth)).has_value());
}

TEST(CheckStorableTest, RefusesInvalidUtf8InValuesAndKeys) {
  // One record hides a bad byte inside a nested array value, the other puts a bad sequence in an
  // object key; both are refused with the same text.
  for (const json& value : {json{{"a", {1, "\xFF"}}}, json{{"\xC3\x28", 1}}}) {
    const Status checked = check_storable(value);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().text(), kInvalidUtf8Text);
  }
}

TEST(ParseStoredRecordTest, AnswersOnlyWholeServableValues) {
  // Surrounding whitespace is allowed. An unfinished object, two values in a row, empty text and a
  // value nested past the limit each answer nullopt.
  EXPECT_EQ(parse_stored_record(" {\"a\":[1]} "), json({{"a", {1}}}));
  EXPECT_EQ(parse_stored_record("5"), json(5));
  EXPECT_EQ(parse_stored_record("{"), std::nullopt);
  EXPECT_EQ(parse_stored_record("{} {}"), std::nullopt);
  EXPECT_EQ(parse_stored_record(""), std::nullopt);
  EXPECT_EQ(parse_stored_record(nested_arrays(kMaxStoredDepth + 1).dump()), std::nullopt);
}

// The member reader answers what the whole record, once parsed, holds under
// the key; only which member is built differs.
struct MemberCase {
  std::string name;
  std::string text;
};

// Lets gtest print a failing case by its name instead of dumping its fields.
void PrintTo(const MemberCase& c, std::ostream* out) { *out << c.name; }

class ParseStoredMemberTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(ParseStoredMemberTest, AnswersTheMemberOfTheParsedRecord) {
  const std::optional<json> record = parse_stored_record(GetParam().text);
  const std::optional<json> member = parse_stored_member(GetParam().text, "staffMeta");
  // The two readers must refuse the same texts: the member has a value exactly when the whole
  // record does.
  ASSERT_EQ(member.has_value(), record.has_value());
  if (!record) return;
  const auto found = record->find("staffMeta");
  // For a record that is not an object, find answers end, so a missing key and a non-object record
  // both expect JSON null.
  EXPECT_EQ(*member, found == record->end() ? json(nullptr) : *found);
}

// The cases cover duplicate keys at both levels, damage or excess depth after the member, trailing
// text, a lone surrogate escape and 100000 nested brackets. In each, the member reader must match
// the whole-record parse rather than stop once the member is read.
INSTANTIATE_TEST_SUITE_P(
    Records, ParseStoredMemberTest,
    ::testing::Values(
        MemberCase{"Nested", R"({"appointmentMeta": {"a": {"phone": "1"}}, "staffMeta":
                                 {"s1": {"availability": {"days": [[], {"open": "09:00"}],
                                 "x": [1, 2.5, -3, true, null, "t"]}}}, "waitlist": [{}]})"},
        MemberCase{"Scalar", R"({"staffMeta": 5, "z": 1})"},
        MemberCase{"Missing", R"({"roles": [], "other": {"staffMeta": 1}})"},
        MemberCase{"NotAnObject", R"([{"staffMeta": {}}])"},
        MemberCase{"TopLevelScalar", "7"},
        MemberCase{"KeyTwice", R"({"staffMeta": {"s1": 1}, "x": 2, "staffMeta": [3]})"},
        MemberCase{"KeyTwiceInsideTheMember", R"({"staffMeta": {"s1": 1, "s1": {"a": 2}}})"},
        MemberCase{"DamagedAfterTheMember", R"({"staffMeta": {}, "roles": [)"},
        MemberCase{"TrailingText", R"({"staffMeta": {}} {})"},
        MemberCase{"Empty", ""},
        MemberCase{"LoneSurrogate", R"({"staffMeta": "\ud800"})"},
        MemberCase{"DeepestStorable",
                   R"({"staffMeta": )" + nested_arrays(kMaxStoredDepth - 1).dump() + "}"},
        MemberCase{"TooDeepOutsideTheMember",
                   R"({"staffMeta": 1, "x": )" + nested_arrays(kMaxStoredDepth).dump() + "}"},
        MemberCase{"VeryDeep", std::string(100000, '[') + std::string(100000, ']')}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(ParseStoredMemberTest, RefusesTextThatIsNotUtf8) {
  // Invalid UTF-8 refuses the whole text, both when it lies in the wanted member and when it lies
  // in another member before it.
  EXPECT_EQ(parse_stored_member("{\"staffMeta\": \"\xC3\x28\"}", "staffMeta"), std::nullopt);
  EXPECT_EQ(parse_stored_member("{\"x\": \"\xFF\", \"staffMeta\": 1}", "staffMeta"),
            std::nullopt);
}

}  // namespace
}  // namespace orvane
