#include "db/stored_json.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;

struct Utf8Case {
  std::string name;
  std::string bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, TellsWellFormedTextApart) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Test,
                         ::testing::Values(Utf8Case{"Empty", "", true},
                                           Utf8Case{"AsciiWithNul", std::string("a\0b", 3), true},
                                           Utf8Case{"TwoBytes", "\xC3\xA9", true},
                                           Utf8Case{"ThreeBytes", "\xE2\x82\xAC", true},
                                           Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
                                           Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
                                           Utf8Case{"LoneContinuation", "\x80", false},
                                           Utf8Case{"OverlongTwo", "\xC0\x80", false},
                                           Utf8Case{"OverlongThree", "\xE0\x80\x80", false},
                                           Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                                           Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"Truncated", "ok\xE2\x82", false},
                                           Utf8Case{"BadContinuation", "\xC3\x28", false},
                                           Utf8Case{"FiveByteLead", "\xF8\x88\x80\x80\x80", false}),
                         [](const auto& param_info) { return param_info.param.name; });

json nested_arrays(int depth) {
  json value = json::array();
  for (int level = 1; level < depth; ++level) value = json::array({std::move(value)});
  return value;
}

TEST(CheckStorableTest, AllowsTheSameDepthAsTheStoredFiles) {
  EXPECT_TRUE(check_storable(nested_arrays(kMaxStoredDepth)).has_value());
  const Status deeper = check_storable(nested_arrays(kMaxStoredDepth + 1));
  ASSERT_FALSE(deeper.has_value());
  EXPECT_EQ(deeper.error(), kTooDeepText);
  // The JSON copy's writer must accept whatever the store accepts.
  EXPECT_TRUE(to_stored_json(nested_arrays(kMaxStoredDepth)).has_value());
}

TEST(CheckStorableTest, RefusesInvalidUtf8InValuesAndKeys) {
  for (const json& value : {json{{"a", {1, "\xFF"}}}, json{{"\xC3\x28", 1}}}) {
    const Status checked = check_storable(value);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), kInvalidUtf8Text);
  }
}

TEST(ParseStoredRecordTest, AnswersOnlyWholeServableValues) {
  EXPECT_EQ(parse_stored_record(" {\"a\":[1]} "), json({{"a", {1}}}));
  EXPECT_EQ(parse_stored_record("5"), json(5));
  EXPECT_EQ(parse_stored_record("{"), std::nullopt);
  EXPECT_EQ(parse_stored_record("{} {}"), std::nullopt);
  EXPECT_EQ(parse_stored_record(""), std::nullopt);
  EXPECT_EQ(parse_stored_record(nested_arrays(kMaxStoredDepth + 1).dump()), std::nullopt);
}

}  // namespace
}  // namespace orvane
