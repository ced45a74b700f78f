// Unicode measures and trimming by the White_Space property, with
// ill-formed bytes counted as ordinary characters.
#include "text/unicode_text.h"

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(UnicodeText, MeasuresAndTrimsByUnicodeRules) {
  const std::string astral = "\U0001F511";
  EXPECT_EQ(utf16_length("abc" + astral), 5u);
  EXPECT_EQ(scalar_count("abc" + astral), 4u);
  EXPECT_EQ(scalar_count("\u00e9"), 1u);
  // No-break space, ideographic space and line separator are White_Space;
  // a zero-width space is not.
  EXPECT_EQ(trim_white_space("\u00a0\u3000 a b\u2028\t"), "a b");
  EXPECT_EQ(trim_white_space("\u200bx\u200b"), "\u200bx\u200b");
  EXPECT_EQ(trim_white_space(" \u00a0 "), "");
  EXPECT_TRUE(has_white_space("a\u2003b"));
  EXPECT_FALSE(has_white_space("a\u200bb"));
}

TEST(UnicodeText, IllFormedBytesCountAsOrdinaryCharacters) {
  const std::string broken = " \xff\xfe ";
  EXPECT_EQ(trim_white_space(broken), "\xff\xfe");
  EXPECT_EQ(scalar_count("\xff\xfe"), 2u);
  EXPECT_FALSE(has_white_space("\xff"));
}

}  // namespace
}  // namespace orvane
