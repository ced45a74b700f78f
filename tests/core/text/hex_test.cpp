// Hexadecimal text of bytes: lower-case out, either case in, and nothing for
// text that is not whole bytes of hexadecimal digits.
#include "text/hex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Empty bytes give empty text, and each byte gives two digits with its leading zero kept, so 0x0f
// is written "0f" and not "f".
TEST(Hex, WritesTwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(to_hex(Bytes{}), "");
  EXPECT_EQ(to_hex(Bytes{0x00, 0x0f, 0xa5, 0xff}), "000fa5ff");
}

TEST(Hex, ReadsEitherCaseAndRefusesWhatIsNotWholeBytes) {
  EXPECT_EQ(from_hex(""), Bytes{});
  EXPECT_EQ(from_hex("000fA5Ff"), (Bytes{0x00, 0x0f, 0xa5, 0xff}));
  // Each of these is refused: an odd count of digits ("0", "abc"), a character that is not a digit
  // ("0g"), a leading space, and a "0x" prefix, which is not skipped.
  for (const char* bad : {"0", "abc", "0g", " 0", "0x00"}) {
    EXPECT_EQ(from_hex(bad), std::nullopt) << bad;
  }
}

TEST(Hex, ReadsOneDigitOfEitherCase) {
  // The rows include the characters just outside each digit range, '/' and ':' around '0'-'9' and
  // '@' and '`' before 'A' and 'a', and a byte above 0x7F. All of them must give no value.
  const std::pair<char, std::optional<std::uint8_t>> cases[] = {
      {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
      {'g', std::nullopt}, {'G', std::nullopt}, {'/', std::nullopt}, {':', std::nullopt},
      {'@', std::nullopt}, {'`', std::nullopt}, {' ', std::nullopt}, {'\xC0', std::nullopt},
  };
  for (const auto& [digit, value] : cases) EXPECT_EQ(hex_digit_value(digit), value) << digit;
}

TEST(Hex, RandomTextHasTwoDigitsPerByte) {
  const std::optional<std::string> text = random_hex_text(16);
  ASSERT_TRUE(text.has_value());
  // 16 bytes give 32 digits, two per byte.
  EXPECT_EQ(text->size(), 32u);
  EXPECT_TRUE(from_hex(*text).has_value());
  // A second call must give different text, so the result cannot be one fixed string.
  EXPECT_NE(random_hex_text(16), text);
}

}  // namespace
}  // namespace orvane
