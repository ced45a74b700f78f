/*
 * Checks both base64 alphabets against fixed vectors, the PKCE challenge against a fixed verifier
 * and challenge pair, and the random URL tokens that serve as verifier and state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "google/base64.h"
#include "google/pkce.h"

namespace orvane {
namespace {

struct Base64Case {
  std::string bytes;
  std::string standard;
  std::string url;
};

// The url form drops the '=' padding, so one input byte gives two characters and two bytes give
// three. The three zero bytes check that a zero byte is encoded and does not end the input.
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

TEST(PkceChallenge, MatchesTheRfc7636Example) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// All 64 draws go into one set, so any repeat shows up as an insert that reports no new element.
TEST(RandomUrlToken, Is43UrlSafeCharactersAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const Result<std::string> token = random_url_token();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->size(), kUrlTokenLength);
    EXPECT_EQ(token->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << *token;
    EXPECT_TRUE(seen.insert(*token).second) << "repeated " << *token;
  }
}

}  // namespace
}  // namespace orvane
