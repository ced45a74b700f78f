/*
 * Checks the UTF-8 readers against a single decoding rule. A first suite checks that the strict
 * validity check and the code-point limit check, given no limit, agree on well-formed and
 * ill-formed sequences. A second suite lists, for each byte string, the characters
 * read_utf8_character returns. It then walks that list and derives what every other reader must
 * give: sequence lengths, the lossy text, validity, scalar and UTF-16 counts, lower-casing and
 * trimming. Further tests cover sequence length at an offset, counting against a limit, lossy
 * replacement, and C0, DEL and C1 detection.
 */
#include "text/utf8_text.h"

#include "text/unicode_text.h"

#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Utf8Case {
  std::string name;
  std::string bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, TellsWellFormedTextApart) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
  // Every check walks the same decoder: without a limit, counting code
  // points tells the same texts apart.
  EXPECT_EQ(fits_code_point_limit(GetParam().bytes, std::numeric_limits<std::size_t>::max()),
            GetParam().valid);
}

// The cases sit on each boundary: the last code point is accepted and the next one refused.
// Overlong forms, a surrogate, a truncated sequence and a five-byte lead are refused. A NUL kept
// by the explicit length of 3 is valid.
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

// The one rule for ill-formed bytes, held on every reader at once: each case
// lists the characters the decoder reads, and the strict checks, the lossy
// reading and the Unicode measures must all agree with that list.
struct ReadCase {
  std::string name;
  std::string bytes;
  std::vector<Utf8Character> characters;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// An ill-formed character reads as U+FFFD over its byte length, with the flag false.
constexpr Utf8Character ill_formed(std::size_t length) {
  return {length, kReplacementCharacter, false};
}

constexpr Utf8Character well_formed(std::size_t length, char32_t code_point) {
  return {length, code_point, true};
}

class OneReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OneReaderTest, EveryReaderFollowsTheDecoder) {
  const ReadCase& c = GetParam();
  std::string lossy;
  std::size_t at = 0;
  std::size_t utf16_units = 0;
  bool valid = true;
  for (const Utf8Character& expected : c.characters) {
    // Stops the test before reading past the end when the list holds more characters than the
    // bytes give.
    ASSERT_LT(at, c.bytes.size());
    const Utf8Character read = read_utf8_character(c.bytes, at);
    EXPECT_EQ(read.length, expected.length) << "at " << at;
    EXPECT_EQ(read.code_point, expected.code_point) << "at " << at;
    EXPECT_EQ(read.well_formed, expected.well_formed) << "at " << at;
    // utf8_sequence_length gives the length only for a well-formed sequence and 0 for anything
    // else.
    EXPECT_EQ(utf8_sequence_length(c.bytes, at), expected.well_formed ? expected.length : 0);
    // Well-formed bytes are copied, and each ill-formed character becomes one three-byte U+FFFD,
    // however many bytes it covered. TruncatedAtTheEnd covers 3 bytes and becomes one replacement.
    lossy += expected.well_formed ? c.bytes.substr(at, expected.length) : "\xEF\xBF\xBD";
    // Code points above U+FFFF take two UTF-16 units; the U+FFFD of an ill-formed character takes
    // one.
    utf16_units += expected.code_point > 0xFFFF ? 2 : 1;
    valid = valid && expected.well_formed;
    at += expected.length;
  }
  // The expected lengths must add up to the whole string.
  EXPECT_EQ(at, c.bytes.size());
  // Strict checks refuse any ill-formed character.
  EXPECT_EQ(is_valid_utf8(c.bytes), valid);
  EXPECT_EQ(fits_code_point_limit(c.bytes, std::numeric_limits<std::size_t>::max()), valid);
  // With the limit equal to the character count, a valid text fits exactly, and an invalid one
  // still fails.
  EXPECT_EQ(fits_code_point_limit(c.bytes, c.characters.size()), valid);
  // Lossy reading and the measures read each one as U+FFFD.
  EXPECT_EQ(utf8_lossy(c.bytes), lossy);
  EXPECT_EQ(scalar_count(c.bytes), c.characters.size());
  EXPECT_EQ(utf16_length(c.bytes), utf16_units);
  EXPECT_EQ(to_lower_full(c.bytes), to_lower_full(lossy));
  // No case begins or ends with white space, and ill-formed bytes are not white space, so trimming
  // changes nothing.
  EXPECT_EQ(trim_white_space(c.bytes), c.bytes);
  EXPECT_FALSE(has_white_space(c.bytes));
}

// Worked example: "\xE2\x82x" is a lead and one continuation followed by 'x', which cannot
// continue it, so it reads as one ill-formed character of 2 bytes and then 'x'. In the overlong,
// surrogate and past-the-end cases the second byte is outside the range the lead allows, so every
// byte stands alone as its own ill-formed character.
INSTANTIATE_TEST_SUITE_P(
    Sequences, OneReaderTest,
    ::testing::Values(
        ReadCase{"Ascii", "a", {well_formed(1, U'a')}},
        ReadCase{"FourBytes", "\xF0\x9F\x98\x80", {well_formed(4, U'\U0001F600')}},
        ReadCase{"ReplacementCharacterItself", "\xEF\xBF\xBD", {well_formed(3, U'\uFFFD')}},
        ReadCase{"OverlongTwo", "\xC0\xAF", {ill_formed(1), ill_formed(1)}},
        ReadCase{"OverlongThree", "\xE0\x80\xAF", {ill_formed(1), ill_formed(1), ill_formed(1)}},
        ReadCase{"OverlongFour",
                 "\xF0\x80\x80\xAF",
                 {ill_formed(1), ill_formed(1), ill_formed(1), ill_formed(1)}},
        ReadCase{"Surrogate", "\xED\xA0\x80", {ill_formed(1), ill_formed(1), ill_formed(1)}},
        ReadCase{"PastLastCodePoint",
                 "\xF4\x90\x80\x80",
                 {ill_formed(1), ill_formed(1), ill_formed(1), ill_formed(1)}},
        ReadCase{"LeadPastF4", "\xF5\x80", {ill_formed(1), ill_formed(1)}},
        ReadCase{"TruncatedBeforeAscii", "\xE2\x82x", {ill_formed(2), well_formed(1, U'x')}},
        ReadCase{"TruncatedAtTheEnd", "\xF0\x9F\x98", {ill_formed(3)}},
        ReadCase{"TruncatedBeforeALead",
                 "\xF0\x9F\xC3\xA9",
                 {ill_formed(2), well_formed(2, U'\u00E9')}},
        ReadCase{"StrayContinuations", "\x80\xBF", {ill_formed(1), ill_formed(1)}},
        ReadCase{"LeadWithoutContinuation", "\xC3(", {ill_formed(1), well_formed(1, U'(')}},
        ReadCase{"ByteNeverInUtf8", "\xFF", {ill_formed(1)}}),
    [](const auto& param_info) { return param_info.param.name; });

// at is a byte offset. A continuation byte at offset 2 gives 0, as do a truncated sequence, an
// overlong form and a surrogate.
TEST(Utf8SequenceLengthTest, MeasuresOneSequenceOrAnswersZero) {
  const struct {
    std::string_view text;
    std::size_t at;
    std::size_t length;
  } kCases[] = {
      {"a\xC3\xA9", 0, 1},    {"a\xC3\xA9", 1, 2},     {"\xE2\x82\xAC", 0, 3},
      {"\xF0\x9F\x98\x80", 0, 4}, {"\xE2\x82", 0, 0},  {"\xC0\x80", 0, 0},
      {"\xED\xA0\x80", 0, 0}, {"\xC3\xA9\x80", 2, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(utf8_sequence_length(c.text, c.at), c.length) << "at " << c.at;
  }
}

// three is 9 bytes and 3 code points, so it fits a limit of 3 but not 2. "a\xFF" fails even under
// a limit of 5 because it is not valid.
TEST(FitsCodePointLimitTest, CountsCodePointsNotBytes) {
  const std::string_view three = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_TRUE(fits_code_point_limit("", 0));
  EXPECT_FALSE(fits_code_point_limit("a", 0));
  EXPECT_TRUE(fits_code_point_limit(three, 3));
  EXPECT_FALSE(fits_code_point_limit(three, 2));
  EXPECT_FALSE(fits_code_point_limit("a\xFF", 5));
}

TEST(Utf8LossyTest, ReplacesEachMaximalIllFormedSubpart) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } kCases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong lead
      {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong three bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},                                     // truncated sequence is one subpart
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},          // truncated at the end
      {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // stray continuation bytes
  };
  for (const auto& c : kCases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

// The control characters refused in names and paths: C0, DEL and C1, and
// nothing else, however its bytes look.
TEST(ControlCharacters, AreC0DelAndC1Only) {
  // C1 controls are two-byte sequences, so a lone lead at the end ("cut off") is neither C1 nor a
  // control, and the no-break space just past the C1 range is not one either.
  const struct {
    std::string_view text;
    bool c1;
    bool control;
  } cases[] = {
      {"plain name.pdf", false, false},
      {std::string_view("a\0b", 3), false, true},
      {"tab\tin", false, true},
      {"unit\x1Fsep", false, true},
      {"del\x7F", false, true},
      {"first \xC2\x80", true, true},
      {"next line \xC2\x85", true, true},
      {"last \xC2\x9F", true, true},
      {"no-break\xC2\xA0space", false, false},
      {"\xC4\x80 and \xC3\xA4", false, false},
      {"emoji \xF0\x9F\x98\x80", false, false},
      {"cut off \xC2", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_c1_control(c.text), c.c1) << c.text;
    EXPECT_EQ(has_control_character(c.text), c.control) << c.text;
  }
}

}  // namespace
}  // namespace orvane
