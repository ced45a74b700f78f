/*
 * Tests JsonAnswer, which holds either a json value or a raw text made with from_text. A value is
 * written compactly with sorted keys when text() is asked for, and ill-formed byte sequences are
 * replaced in that output. A raw text is returned byte for byte and only parsed when value() is
 * asked for; a parse failure gives a discarded json instead of throwing. The static asserts and
 * the Result test check that plain json handlers and their errors convert to answers implicitly.
 */
#include "base/json_answer.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/result.h"

namespace orvane {
namespace {

using nlohmann::json;

// Handlers written against plain values must keep fitting where an answer is
// expected, with no change at all.
static_assert(std::is_convertible_v<json, JsonAnswer>);
// Checked at compile time: a Result<json> must convert to Result<JsonAnswer> without a cast,
// carrying its error along.
static_assert(std::is_convertible_v<Result<json>, Result<JsonAnswer>>);

struct ValueCase {
  const char* label;
  json value;
  std::string text;
};

// The stray-byte literals are split into adjacent strings so that "\xff" and "\xbd" do not swallow
// the following "b" as further hex digits. Each ill-formed sequence, including a cut one inside an
// object member, comes out as the three-byte sequence shown in the expected text.
TEST(JsonAnswerValue, WritesTheValueCompactlyAndReplacesIllFormedText) {
  const std::vector<ValueCase> cases = {
      {"object", json{{"a", json::array({1, nullptr})}}, R"({"a":[1,null]})"},
      {"null", nullptr, "null"},
      {"text", "Zoë", "\"Zoë\""},
      {"keys sorted", json{{"b", 1.5}, {"a", false}}, R"({"a":false,"b":1.5})"},
      {"stray byte", std::string("a\xff" "b"), "\"a\xef\xbf\xbd" "b\""},
      {"cut sequence in a member", json{{"key", std::string("\xc3")}},
       "{\"key\":\"\xef\xbf\xbd\"}"},
  };
  for (const ValueCase& c : cases) {
    // Copy-initialisation exercises the implicit conversion from a const json lvalue, while the
    // next check builds from a temporary.
    const JsonAnswer answer = c.value;
    EXPECT_FALSE(answer.is_text()) << c.label;
    EXPECT_EQ(answer.text(), c.text) << c.label;
    EXPECT_EQ(JsonAnswer(c.value).text(), c.text) << c.label;  // the && form
    // The value itself is kept as given, ill-formed bytes and all.
    EXPECT_EQ(answer.value(), c.value) << c.label;
  }
}

// A default-constructed answer holds a null value, not text, so it writes "null".
TEST(JsonAnswerValue, ADefaultAnswerIsNull) {
  const JsonAnswer answer;
  EXPECT_FALSE(answer.is_text());
  EXPECT_EQ(answer.text(), "null");
  EXPECT_TRUE(answer.value().is_null());
}

// Unsorted keys, a number's own spelling, escapes and spacing: everything a
// parse and a rewrite would change.
constexpr char kWrittenText[] = R"({"zone":1.50,"alpha":[1e2, -0.0],"name":"Zo\u00eb\/"})";

// Text mode keeps the source exactly as given. Repeated reads, a copy and a move out of that copy
// all give the same bytes, and the move leaves the original untouched.
TEST(JsonAnswerText, GivesTheTextBackByteForByte) {
  const JsonAnswer answer = JsonAnswer::from_text(kWrittenText);
  EXPECT_TRUE(answer.is_text());
  EXPECT_EQ(answer.text(), kWrittenText);
  EXPECT_EQ(answer.text(), kWrittenText);  // reading does not use it up

  JsonAnswer copy = answer;
  EXPECT_TRUE(copy.is_text());
  EXPECT_EQ(std::move(copy).text(), kWrittenText);
  EXPECT_EQ(answer.text(), kWrittenText);
}

TEST(JsonAnswerText, ItsValueIsTheParsedText) {
  const JsonAnswer answer = JsonAnswer::from_text(kWrittenText);
  EXPECT_EQ(answer.value(),
            (json{{"zone", 1.5}, {"alpha", json::array({100.0, -0.0})}, {"name", "Zoë/"}}));
}

// The broken texts are: empty input, a cut object, trailing content after a complete value, and a
// cut literal. Each gives a discarded value while text() still returns the input unchanged.
TEST(JsonAnswerText, ABrokenTextGivesADiscardedValueNotAnException) {
  for (const char* broken : {"", "{\"a\":", "[1] [2]", "nul"}) {
    const JsonAnswer answer = JsonAnswer::from_text(broken);
    json value;
    EXPECT_NO_THROW(value = answer.value()) << broken;
    EXPECT_TRUE(value.is_discarded()) << broken;
    EXPECT_EQ(answer.text(), broken);
  }
}

// Both the value and the error of a Result<json> survive the conversion; the error keeps its exact
// text.
TEST(JsonAnswerResult, ValueResultsConvertWithTheirErrors) {
  const Result<JsonAnswer> value = Result<json>(json{{"ok", 1}});
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->text(), R"({"ok":1})");

  const Result<JsonAnswer> error = Result<json>(fail("Storage limit exceeded"));
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().text(), "Storage limit exceeded");
}

}  // namespace
}  // namespace orvane
