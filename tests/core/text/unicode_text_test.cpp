// Unicode measures and trimming by the White_Space property, with
// ill-formed bytes counted as ordinary characters; text made printable.
#include "text/unicode_text.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::string_literals;

// U+1F511 lies above U+FFFF, so it takes two UTF-16 units but is one scalar: "abc" followed by it
// gives 5 units and 4 scalars.
TEST(UnicodeText, MeasuresAndTrimsByUnicodeRules) {
  const std::string astral = "\U0001F511";
  EXPECT_EQ(utf16_length("abc" + astral), 5u);
  EXPECT_EQ(scalar_count("abc" + astral), 4u);
  EXPECT_EQ(scalar_count("\u00e9"), 1u);
  // No-break space, ideographic space and line separator are White_Space;
  // a zero-width space is not.
  EXPECT_EQ(trim_white_space("\u00a0\u3000 a b\u2028\t"), "a b");
  EXPECT_EQ(trim_white_space("\u200bx\u200b"), "\u200bx\u200b");
  // Text made only of white space trims to empty.
  EXPECT_EQ(trim_white_space(" \u00a0 "), "");
  EXPECT_TRUE(has_white_space("a\u2003b"));
  EXPECT_FALSE(has_white_space("a\u200bb"));
}

// Only the ASCII spaces are trimmed. The two bad bytes are kept, each counts as one character, and
// neither counts as white space.
TEST(UnicodeText, IllFormedBytesCountAsOrdinaryCharacters) {
  const std::string broken = " \xff\xfe ";
  EXPECT_EQ(trim_white_space(broken), "\xff\xfe");
  EXPECT_EQ(scalar_count("\xff\xfe"), 2u);
  EXPECT_FALSE(has_white_space("\xff"));
}

struct PrintableCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const PrintableCase& c, std::ostream* out) { *out << c.name; }

class PrintableText : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, ShowsEachEscapeSequenceControlFormatOrSeparatorCharacterAsOneSpace) {
  EXPECT_EQ(printable_text(GetParam().text), GetParam().shown);
}

// Worked example for Colours: each of the three CSI sequences becomes one space, and the literal
// space stays, giving " red" + three spaces + "bold". A sequence that is cut off runs to the end
// and becomes one space. An escape that is not CSI or OSC loses only the ESC byte. U+009B is
// replaced like any other C1 control, so "31m" stays. Ill-formed bytes become U+FFFD, not a space.
// The literals are split after \x07 and \x00 so that the next letter is not read into the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableText,
    testing::Values(
        PrintableCase{"Empty", "", ""},
        PrintableCase{"PlainAndOtherScripts", "libc.so.6 \u00e9 \u65e5\u672c \U0001F511",
                      "libc.so.6 \u00e9 \u65e5\u672c \U0001F511"},
        PrintableCase{"Colours", "\x1b[31mred\x1b[0m \x1b[1;31mbold", " red   bold"},
        PrintableCase{"CsiWithIntermediateByte", "a\x1b[2 qb", "a b"},
        PrintableCase{"CsiEndedByAByteThatCannotContinueIt", "\x1b[31\u00e9", " \u00e9"},
        PrintableCase{"CsiCutOff", "a\x1b[31", "a "},
        PrintableCase{"TitleEndedByBell", "a\x1b]0;a title\x07" "b", "a b"},
        PrintableCase{"LinkEndedByStringTerminator", "a\x1b]8;;https://x\x1b\\link", "a link"},
        PrintableCase{"OscCutOff", "a\x1b]0;never ends", "a "},
        PrintableCase{"OtherEscapeOnlyTheEscape", "a\x1b(Bb", "a (Bb"},
        PrintableCase{"C0ControlsAndDelete", "a\tb\rc\x7f" "d\x00" "e"s, "a b c d e"},
        PrintableCase{"C1ControlsOneByOne", "a\u0085b\u009b31m", "a b 31m"},
        PrintableCase{"DirectionMarks", "\u202eevil\u202c \u200fx", " evil   x"},
        PrintableCase{"ZeroWidthAndByteOrderMark", "zero\u200bwidth\ufeff\u2060", "zero width  "},
        PrintableCase{"SoftHyphenIsAFormatCharacter", "soft\u00adhyphen", "soft hyphen"},
        PrintableCase{"LineAndParagraphSeparators", "a\u2028b\u2029c", "a b c"},
        PrintableCase{"IllFormedBytes", "a\xff" "b\xe2\x80", "a\uFFFDb\uFFFD"}),
    [](const testing::TestParamInfo<PrintableCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace orvane
