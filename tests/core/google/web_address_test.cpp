/*
 * Tests parse_web_address and to_text. A plain address splits into a lowercased scheme and host,
 * user info kept as written, a numeric port, path, query and fragment. to_text writes the address
 * back in normalised form, and anything the parser does not read is refused rather than guessed.
 */
#include "google/web_address.h"

#include <gtest/gtest.h>

#include "config/app_config.h"

namespace orvane {
namespace {

TEST(WebAddress, ReadsThePartsOfAPlainAddress) {
  const std::optional<WebAddress> address =
      parse_web_address("HTTPS://User:Pw@Lh3.Example.COM:8443/a/b?x=1&y#top");
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->scheme, "https");
  EXPECT_EQ(address->user_info, "User:Pw");
  EXPECT_EQ(address->host, "lh3.example.com");
  EXPECT_EQ(address->port, 8443);
  EXPECT_EQ(address->path, "/a/b");
  EXPECT_EQ(address->query, "x=1&y");
  EXPECT_EQ(address->fragment, "top");
}

TEST(WebAddress, NormalisesAsBrowsersDo) {
  // Default ports and empty ports are dropped, leading zeros in a port are removed, and a root
  // path is added. An empty query is kept, and dot segments are resolved, including escaped %2E
  // ones. Quotes, angle brackets and non-ASCII bytes are percent-escaped in path, query and
  // fragment, while a trailing dot on the host stays.
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:45455/callback", "http://127.0.0.1:45455/callback"},
      {"https://Example.com", "https://example.com/"},
      {"https://example.com:443/p", "https://example.com/p"},
      {"https://example.com:/p", "https://example.com/p"},
      {"http://example.com:80/", "http://example.com/"},
      {"http://example.com:0443/", "http://example.com:443/"},
      {"https://example.com?q", "https://example.com/?q"},
      {"https://example.com/a?", "https://example.com/a?"},
      {"https://example.com/a/./b/../c", "https://example.com/a/c"},
      {"https://example.com/a/%2E%2e/b/.", "https://example.com/b/"},
      {"https://example.com/../..", "https://example.com/"},
      {"https://example.com/a\"<>`{}^b?q=\"'<>#f\"`", 
       "https://example.com/a%22%3C%3E%60%7B%7D%5Eb?q=%22%27%3C%3E#f%22%60"},
      {"https://example.com/\xc3\xa9?\xc3\xa9", "https://example.com/%C3%A9?%C3%A9"},
      {"https://example.com./", "https://example.com./"},
  };
  for (const auto& [text, normalised] : cases) {
    const std::optional<WebAddress> address = parse_web_address(text);
    ASSERT_TRUE(address.has_value()) << text;
    EXPECT_EQ(to_text(*address), normalised) << text;
  }
}

TEST(WebAddress, RefusesWhatItDoesNotRead) {
  // Refused inputs include a missing or wrong scheme, wrong slashes, an empty host, and spaces or
  // tabs. Ports that are not digits or fall outside 0..65535 are refused, as are bracketed IPv6,
  // escapes or non-ASCII in the host, backslashes and empty labels. Dotted numbers must have four
  // parts, each 0..255 with no leading zero.
  const char* const cases[] = {
      "",
      "example.com/a",
      "ftp://example.com/",
      "https:/example.com/",
      "https:example.com",
      "https://",
      "https:///a",
      "https://:443/",
      "https://exa mple.com/",
      "https://example.com/a b",
      "https://example.com/\t",
      "https://example.com:65536/",
      "https://example.com:8x/",
      "https://example.com:-1/",
      "https://[::1]/",
      "https://exa%6Dple.com/",
      "https://example.com\\a",
      "https://ex\xc3\xa9.com/",
      "https://ex!ample.com/",
      "https://.example.com/",
      "https://a..example.com/",
      "https://256.0.0.1/",
      "https://1.2.3/",
      "https://01.2.3.4/",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_web_address(text).has_value()) << text;
}

TEST(WebAddress, ReadsTheBuiltInEndpoints) {
  const std::optional<WebAddress> endpoint = parse_web_address(kGoogleAuthorizationEndpoint);
  ASSERT_TRUE(endpoint.has_value());
  EXPECT_EQ(endpoint->scheme, "https");
  // The round trip must be exact, so the endpoint constant is already in normalised form.
  EXPECT_EQ(to_text(*endpoint), kGoogleAuthorizationEndpoint);
}

}  // namespace
}  // namespace orvane
