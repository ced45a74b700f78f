// The base64 forms: the RFC 4648 vectors in both alphabets, and the strict
// reading of padded text.
#include "text/base64.h"

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Base64Case {
  std::string bytes;
  std::string standard;
  std::string url;
};

TEST(Base64, MatchesTheRfc4648VectorsInBothAlphabets) {
  const Base64Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      // The two bytes where the alphabets differ.
      {"\xfb\xff", "+/8=", "-_8"},
      {std::string("\0\0\0", 3), "AAAA", "AAAA"},
  };
  for (const Base64Case& c : cases) {
    EXPECT_EQ(base64_standard(c.bytes), c.standard) << c.standard;
    EXPECT_EQ(base64url_unpadded(c.bytes), c.url) << c.url;
  }
}

TEST(Base64, DecodesStrictlyPaddedText) {
  EXPECT_EQ(decode_base64("aGk="), "hi");
  EXPECT_EQ(decode_base64("aGk/"), std::string("hi?"));
  EXPECT_EQ(decode_base64("YQ=="), "a");
  for (const char* bad : {"", "aGk", "a=Gk", "aG k", "aGk=\n", "YQ==YQ=="}) {
    EXPECT_FALSE(decode_base64(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace orvane
