/*
 * Checks the form encoding used to build the authorization address and the decoding used on
 * callback queries. Encoding keeps letters, digits and '*-._', turns a space into '+', and escapes
 * every other byte with upper-case hex, including '~' and bytes that are not ASCII.
 */
#include "google/form_encoding.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FormEncode, KeepsOnlyTheUnreservedSetAndWritesUpperCaseEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09*-._", "AZaz09*-._"},
      {"openid email profile", "openid+email+profile"},
      {"http://127.0.0.1:45455/callback", "http%3A%2F%2F127.0.0.1%3A45455%2Fcallback"},
      {"~!'()+&=?#%", "%7E%21%27%28%29%2B%26%3D%3F%23%25"},
      {"\xc3\xa9\n\x7f", "%C3%A9%0A%7F"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(form_encode(text), encoded) << text;
}

// Pairs keep the order given and are not sorted. An '&' or '=' inside a key or value is escaped,
// so it cannot split a pair.
TEST(FormEncodePairs, JoinsPairsInTheGivenOrder) {
  EXPECT_EQ(form_encode_pairs({{"b", "1 2"}, {"a", ""}, {"a&b", "="}}), "b=1+2&a=&a%26b=%3D");
}

// Empty pieces between '&' are dropped and only the first '=' splits a pair. A lower-case escape
// still decodes, and a repeated key stays as separate pairs.
TEST(FormDecode, SplitsAndDecodesAsBrowsersDo) {
  struct Case {
    std::string query;
    std::vector<FormPair> pairs;
  };
  const Case cases[] = {
      {"", {}},
      {"&&", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a", {{"a", ""}}},
      {"a=&=b", {{"a", ""}, {"", "b"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"k+1=x+y%2By", {{"k 1", "x y+y"}}},
      {"c=4%2F0Ab%2f", {{"c", "4/0Ab/"}}},
      // Escapes that are not two hexadecimal digits stay as written.
      {"c=%zz%4%", {{"c", "%zz%4%"}}},
      {"c=%FF%00", {{"c", std::string("\xff\0", 2)}}},
      {"s=1&s=2", {{"s", "1"}, {"s", "2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(form_decode(c.query), c.pairs) << c.query;
}

}  // namespace
}  // namespace orvane
