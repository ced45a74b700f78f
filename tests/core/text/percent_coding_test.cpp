// Percent escapes: two hexadecimal digits of either case make a byte, any
// other "%" stays, and "+" is a space only in a form.
#include "text/percent_coding.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A text and what it becomes in each form.
struct ByForm {
  const char* name;
  std::string text;
  std::string address;
  std::string form;
};

// Runs `code` on every row in both forms and compares with the row's own.
template <class Code>
void expect_by_form(std::initializer_list<ByForm> cases, Code code) {
  for (const ByForm& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code(c.text, PercentForm::kAddress), c.address);
    EXPECT_EQ(code(c.text, PercentForm::kForm), c.form);
  }
}

TEST(PercentDecode, TurnsWholeEscapesIntoBytesAndLeavesTheRest) {
  expect_by_form(
      {
          {"empty", "", "", ""},
          {"either case", "a%2Fb%2f", "a/b/", "a/b/"},
          {"a letter of two bytes", "%C3%a9", "\xC3\xA9", "\xC3\xA9"},
          {"plus", "a+b%2B", "a+b+", "a b+"},
          {"any byte", "%FF%00", std::string("\xFF\0", 2), std::string("\xFF\0", 2)},
          // Cut short, not hexadecimal, or "%" alone: kept as written.
          {"percent alone", "%", "%", "%"},
          {"one digit", "%4", "%4", "%4"},
          {"not hexadecimal", "%zz%4g%%41", "%zz%4g%A", "%zz%4g%A"},
          {"percent last", "100%", "100%", "100%"},
      },
      percent_decode);
}

TEST(PercentEncode, EscapesTheGivenBytesInUpperCase) {
  EscapedBytes escaped;
  for (const char c : {'%', '+', ' ', '\0', '\xC3', '\xA9', '\xFF'}) {
    escaped.set(static_cast<unsigned char>(c));
  }
  expect_by_form(
      {
          {"empty", "", "", ""},
          {"none listed", "abc/?", "abc/?", "abc/?"},
          {"space, plus and percent", "a b+c%", "a%20b%2Bc%25", "a+b%2Bc%25"},
          {"a letter of two bytes", "caf\xC3\xA9", "caf%C3%A9", "caf%C3%A9"},
          {"zero and the top byte", std::string("\0\xFF", 2), "%00%FF", "%00%FF"},
      },
      [&escaped](const std::string& text, PercentForm form) {
        return percent_encode(text, escaped, form);
      });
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
