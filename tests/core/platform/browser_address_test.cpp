/*
 * Tests `check_browser_address`, which decides which addresses may be passed on to open in the
 * browser. Only `http` and `https` addresses with a host pass, with the scheme matched regardless
 * of case. Everything else is refused with a non-empty error text, including other schemes,
 * missing hosts, whitespace, control bytes, embedded NUL and very long input.
 */
#include "platform/gtk/browser_address.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(BrowserAddressTest, OpensWebAddresses) {
  const std::vector<std::string> allowed = {
      "https://portal.orvane.example/account",
      "http://example.com",
      "HTTPS://Example.COM/Path?q=1#part",
      "https://example.com:8443/a/b",
      "https://user@example.com/",
      "https://example.com/%20encoded",
  };
  // Streaming the address into the expectation makes a failure name the exact input.
  for (const std::string& url : allowed) EXPECT_TRUE(check_browser_address(url)) << url;
}

TEST(BrowserAddressTest, RefusesEverythingElseWithAText) {
  const std::vector<std::string> refused = {
      "",
      "example.com",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:someone@example.com",
      "ftp://example.com/file",
      "orvane://localhost/index.html",
      "--help",
      " https://example.com",
      "http://",
      "https:///path-without-host",
      "https://?query",
      "https://exa mple.com/",
      "https://example.com/\nsecond-line",
      "https://example.com/\x7f",
      std::string("https://example.com/\0tail", 25),
      "https://example.com/" + std::string(9000, 'a'),
  };
  for (const std::string& url : refused) {
    Status checked = check_browser_address(url);
    ASSERT_FALSE(checked.has_value()) << url;
    EXPECT_FALSE(checked.error().text().empty());
  }
}

}  // namespace
}  // namespace orvane
