/*
 * Tests the JSON value helpers: whole_number and finite_number, which read numbers only when they
 * have the wanted type, field and text_or_empty, which read absent members and wrong types as null
 * or an empty text, and json_equal, which compares two values by type and content. Each test lists
 * text inputs with the expected answer and parses them with nlohmann::json.
 */
#include "storage/json_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

using nlohmann::json;

struct WholeNumberCase {
  std::string text;
  std::optional<std::int64_t> expected;
};

TEST(WholeNumber, TakesOnlyIntegersOfTheSignedRange) {
  // Only values parsed as integers within the int64 range pass; "30.0" and "3e1" parse as floats,
  // and 9223372036854775808 parses as unsigned, so all three are refused.
  const std::vector<WholeNumberCase> cases = {
      {"30", 30},
      {"-5", -5},
      {"0", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},  // unsigned, past the signed range
      {"30.0", std::nullopt},
      {"3e1", std::nullopt},
      {"60.5", std::nullopt},
      {"\"30\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
  };
  for (const WholeNumberCase& c : cases) {
    EXPECT_EQ(whole_number(json::parse(c.text)), c.expected) << c.text;
  }
}

TEST(FiniteNumber, RefusesInfinityAndNonNumbers) {
  EXPECT_EQ(finite_number(json::parse("12")), 12.0);
  EXPECT_EQ(finite_number(json::parse("-0.01")), -0.01);
  // Infinity and NaN are refused, as is a number written as text.
  EXPECT_EQ(finite_number(json(std::numeric_limits<double>::infinity())), std::nullopt);
  EXPECT_EQ(finite_number(json(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
  EXPECT_EQ(finite_number(json("5")), std::nullopt);
}

TEST(Field, AbsentMembersAndNonObjectsReadAsNull) {
  const json record = json::parse(R"({"a":1,"b":null})");
  // field returns the member or null, whether it is absent, null, or asked of an array or a text.
  EXPECT_EQ(field(record, "a"), 1);
  EXPECT_TRUE(field(record, "b").is_null());
  EXPECT_TRUE(field(record, "missing").is_null());
  EXPECT_TRUE(field(json::array({1}), "a").is_null());
  EXPECT_TRUE(field(json("text"), "a").is_null());
  // text_or_empty gives an empty text for a value that is not a string.
  EXPECT_EQ(text_or_empty(json(7)), "");
}

struct EqualityCase {
  std::string left;
  std::string right;
  bool equal;
};

TEST(JsonEqual, SameTypeAndValueWithWholeNumbersApartFromFractions) {
  // A whole number never equals one with a fraction, but 0.0 equals -0.0; object key order does
  // not matter, while an extra null member does.
  const std::vector<EqualityCase> cases = {
      {"5", "5", true},
      {"5", "5.0", false},  // a whole number is not a number with a fraction
      {"-5", "-5", true},
      {"0.0", "-0.0", true},
      {"18446744073709551615", "18446744073709551615", true},
      {"18446744073709551615", "-1", false},
      {"\"a\"", "\"a\"", true},
      {"\"a\"", "\"A\"", false},
      {"null", "null", true},
      {"null", "false", false},
      {"[1,[2,3]]", "[1,[2,3]]", true},
      {"[1,[2,3]]", "[1,[3,2]]", false},
      {"[1]", "[1,1]", false},
      {R"({"a":1,"b":[true]})", R"({"b":[true],"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {R"({"a":1})", R"({"b":1})", false},
      {R"({"a":{"x":1}})", R"({"a":{"x":1.0}})", false},
  };
  for (const EqualityCase& c : cases) {
    EXPECT_EQ(json_equal(json::parse(c.left), json::parse(c.right)), c.equal)
        << c.left << " vs " << c.right;
    // Both argument orders are checked, so json_equal must be symmetric.
    EXPECT_EQ(json_equal(json::parse(c.right), json::parse(c.left)), c.equal)
        << c.right << " vs " << c.left;
  }
}

TEST(JsonEqual, CompareValuesNestedFarDeeperThanTheStackAllows) {
  constexpr int kDepth = 200'000;
  // 200,000 nested arrays; json_equal must compare them to the end without a call per level, and a
  // depth one less must compare unequal.
  const std::string text = std::string(kDepth, '[') + std::string(kDepth, ']');
  const json left = json::parse(text);
  const json right = json::parse(text);
  EXPECT_TRUE(json_equal(left, right));
  EXPECT_FALSE(
      json_equal(left, json::parse(std::string(kDepth - 1, '[') + std::string(kDepth - 1, ']'))));
}

}  // namespace
}  // namespace orvane
