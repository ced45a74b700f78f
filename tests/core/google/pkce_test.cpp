/*
 * Checks pkce_challenge against a known verifier and challenge pair. It also checks that
 * random_url_token gives kUrlTokenLength characters, all from the URL-safe base64 alphabet, with
 * no repeat across 64 draws.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "google/pkce.h"

namespace orvane {
namespace {

TEST(PkceChallenge, MatchesTheRfc7636Example) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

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
    // insert's second member is false for a duplicate, so a repeated token fails the test.
    EXPECT_TRUE(seen.insert(*token).second) << "repeated " << *token;
  }
}

}  // namespace
}  // namespace orvane
