// Percent escapes: two hexadecimal digits of either case make a byte, any
// other "%" stays, and "+" is a space only in a form.
#include "text/percent_coding.h"

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PercentDecode, TurnsWholeEscapesIntoBytesAndLeavesTheRest) {
  struct Case {
    std::string text;
    std::string address;
    std::string form;
  };
  const Case cases[] = {
      {"", "", ""},
      {"a%2Fb%2f", "a/b/", "a/b/"},
      {"%C3%a9", "\xC3\xA9", "\xC3\xA9"},
      {"a+b%2B", "a+b+", "a b+"},
      {"%FF%00", std::string("\xFF\0", 2), std::string("\xFF\0", 2)},
      // Cut short, not hexadecimal, or "%" alone: kept as written.
      {"%", "%", "%"},
      {"%4", "%4", "%4"},
      {"%zz%4g%%41", "%zz%4g%A", "%zz%4g%A"},
      {"100%", "100%", "100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.text, PercentForm::kAddress), c.address) << c.text;
    EXPECT_EQ(percent_decode(c.text, PercentForm::kForm), c.form) << c.text;
  }
}

TEST(PercentEncode, EscapesTheGivenBytesInUpperCase) {
  EscapedBytes escaped;
  for (const char c : {'%', '+', ' ', '\0', '\xC3', '\xA9', '\xFF'}) {
    escaped.set(static_cast<unsigned char>(c));
  }
  struct Case {
    std::string text;
    std::string address;
    std::string form;
  };
  const Case cases[] = {
      {"", "", ""},
      {"abc/?", "abc/?", "abc/?"},
      {"a b+c%", "a%20b%2Bc%25", "a+b%2Bc%25"},
      {"caf\xC3\xA9", "caf%C3%A9", "caf%C3%A9"},
      {std::string("\0\xFF", 2), "%00%FF", "%00%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode(c.text, escaped, PercentForm::kAddress), c.address) << c.text;
    EXPECT_EQ(percent_encode(c.text, escaped, PercentForm::kForm), c.form) << c.text;
  }
}

TEST(PercentEncode, AFormWritesASpaceAsPlusEvenWhenSpacesAreNotListed) {
  EXPECT_EQ(percent_encode("a b", EscapedBytes{}, PercentForm::kForm), "a+b");
  EXPECT_EQ(percent_encode("a b", EscapedBytes{}, PercentForm::kAddress), "a b");
}

TEST(PercentCoding, DecodingUndoesEncodingOfEveryByte) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  const EscapedBytes all = EscapedBytes{}.set();
  for (const PercentForm form : {PercentForm::kAddress, PercentForm::kForm}) {
    EXPECT_EQ(percent_decode(percent_encode(every_byte, all, form), form), every_byte);
  }
}

}  // namespace
}  // namespace orvane
