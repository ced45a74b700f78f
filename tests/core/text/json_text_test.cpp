/*
 * Checks append_json_text against the nlohmann library's own writer: for each value, the compact
 * form must equal dump() and the pretty form dump(2), byte for byte. The values cover edge
 * numbers, values that are not finite, every ASCII character, escapes in keys, multi-byte text and
 * nesting up to kMaxStoredDepth. A second suite expects both forms to refuse invalid UTF-8 in
 * values or keys, and nesting past that depth, each with its fixed error text. A case 200000
 * levels deep checks that the refusal comes before the nesting can exhaust the stack.
 */
#include "text/json_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking_corpus.h"
#include "core/files/nested_json.h"
#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::nested_arrays;

// A refusal is recorded as a failure, and the text is returned either way so the comparison that
// follows still runs. The streamed error text is evaluated only when the check fails, so error()
// is never read on a success.
std::string text_of(const json& value, JsonForm form) {
  std::string out;
  const Status written = append_json_text(out, value, form);
  EXPECT_TRUE(written.has_value()) << written.error().text();
  return out;
}

// Both forms must be the library's own, byte for byte.
void expect_as_the_library_writes(const json& value) {
  EXPECT_EQ(text_of(value, JsonForm::kCompact), value.dump());
  EXPECT_EQ(text_of(value, JsonForm::kPretty), value.dump(2));
}

// All 128 ASCII characters, NUL first, so that controls, the quote, the backslash and DEL are all
// written within one string.
std::string every_ascii_character() {
  std::string text;
  for (int c = 0; c < 0x80; ++c) text += static_cast<char>(c);
  return text;
}

struct WriterCase {
  std::string name;
  json value;
};

// gtest prints the case's name rather than the bytes of its value.
void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }

class JsonTextTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(JsonTextTest, WritesWhatTheLibraryWrites) { expect_as_the_library_writes(GetParam().value); }

// Test names come from each case's name, so the names must be unique and made only of letters,
// digits and underscores. Integers reach the int64 minimum and the uint64 maximum. Fractions
// include negative zero and 5e-324. NaN and both infinities must come out exactly as the library
// writes them. DeepestStorable is the deepest nesting that is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonTextTest,
    ::testing::Values(
        WriterCase{"Null", nullptr}, WriterCase{"True", true}, WriterCase{"False", false},
        WriterCase{"EmptyObject", json::object()}, WriterCase{"EmptyArray", json::array()},
        WriterCase{"EmptyText", ""},
        WriterCase{"Integers", json::array({0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::uint64_t>::max()})},
        WriterCase{"Fractions", json::array({0.0, -0.0, 0.1, 1500.0, -2.5, 1e300, 1.5e-7,
                                             123456789012345678.0, 5e-324})},
        WriterCase{"NotFinite", json::array({std::nan(""), HUGE_VAL, -HUGE_VAL})},
        WriterCase{"EveryAsciiCharacter", every_ascii_character()},
        WriterCase{"EscapesInKeys", json{{"a\"b\\c\n\x01/", 1}, {"\x7f", 2}}},
        WriterCase{"MultiByteText", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE0\xB6\xBD"},
        WriterCase{"NestedEmpties", json{{"a", json::object()}, {"b", json::array()},
                                         {"c", json::array({json::object(), json::array()})}}},
        WriterCase{"DeepMix", json::parse(R"({"z": [1, {"y": [[], [2, [3, {"x": null}]]]}],
                                              "a": {"b": {"c": {"d": "e"}}}})")},
        WriterCase{"DeepestStorable", nested_arrays(kMaxStoredDepth)}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(JsonTextCorpusTest, WritesTheBenchmarkDocumentAsTheLibraryDoes) {
  // Notes with every character that needs escaping, as a page may send them.
  json document = bench::booking_corpus({300, 0}, "2030-01-07");
  document["appointments"][0]["notes"] = every_ascii_character() + "\xC3\xA9\xF0\x9F\x98\x80";
  // A name with embedded quotes and a trailing backslash, which must be written as \" and \\.
  document["clients"][1]["name"] = "Nimali \"Nimi\" Perera\\";
  expect_as_the_library_writes(document);
}

struct RefusedCase {
  std::string name;
  json value;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class JsonTextRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JsonTextRefusalTest, RefusesWhatCannotBeStored) {
  // Both forms are tried because each must refuse with the same text. ASSERT_FALSE stops the test
  // before error() would be read on text that was written.
  for (const JsonForm form : {JsonForm::kCompact, JsonForm::kPretty}) {
    std::string out;
    const Status written = append_json_text(out, GetParam().value, form);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().text(), GetParam().error);
  }
}

// The UTF-8 cases are a bad byte inside an array inside an object, a bad key, and a three-byte
// surrogate, which has the shape of a sequence but is not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonTextRefusalTest,
    ::testing::Values(
        RefusedCase{"InvalidUtf8Value", json{{"a", json::array({1, "ok\xFF"})}}, kInvalidUtf8Text},
        RefusedCase{"InvalidUtf8Key", json{{"\xC3\x28", 1}}, kInvalidUtf8Text},
        RefusedCase{"Surrogate", "\xED\xA0\x80", kInvalidUtf8Text},
        RefusedCase{"OneLevelTooDeep", nested_arrays(kMaxStoredDepth + 1), kTooDeepText},
        RefusedCase{"EmptyObjectTooDeep",
                    [] {
                      // The innermost empty object plus kMaxStoredDepth wrappers make
                      // kMaxStoredDepth + 1 levels, so an empty container still counts as a level.
                      json value = json::object();
                      for (int level = 1; level <= kMaxStoredDepth; ++level) {
                        value = json{{"k", std::move(value)}};
                      }
                      return value;
                    }(),
                    kTooDeepText}),
    [](const auto& param_info) { return param_info.param.name; });

// If the writer went one call deeper for each level, 200000 levels would overflow the stack; the
// test passes only when the depth check refuses first.
TEST(JsonTextDepthTest, RefusesNestingFarDeeperThanAStackTakes) {
  const json deep = nested_arrays(200000);
  std::string out;
  const Status written = append_json_text(out, deep, JsonForm::kPretty);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().text(), kTooDeepText);
}

// The text is appended after "x:" rather than replacing it. The tab is escaped as \t and the
// quotes as \".
TEST(JsonStringTest, AppendsAQuotedTextAfterWhatIsThere) {
  std::string out = "x:";
  ASSERT_TRUE(append_json_string(out, "tab\there \"q\"").has_value());
  EXPECT_EQ(out, R"(x:"tab\there \"q\"")");
}

}  // namespace
}  // namespace orvane
