/*
 * Tests four functions of request path handling. request_path_from_address cuts the path out of an
 * address under the origin. normalize_request_path strips slashes and percent-decodes.
 * asset_key_of joins the segments that count into a key. candidate_keys lists the keys to try in
 * turn. Each function is checked on its own against a table of inputs and expected outputs.
 */
#include "assets/request_path.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_test_support.h"

namespace orvane {
namespace {

using asset_tests::kOrigin;

TEST(RequestPathFromAddressTest, KeepsThePathBelowTheOriginWithoutQueryOrFragment) {
  const struct {
    std::string_view address;
    std::string_view path;
  } kCases[] = {
      {"orvane://localhost/splash.html?x=1#top", "/splash.html"},
      {"orvane://localhost/splash.html#top?x=1", "/splash.html"},
      {"orvane://localhost/assets/app-icon.svg", "/assets/app-icon.svg"},
      {"orvane://localhost", ""},
      {"orvane://localhost/", "/"},
      {"orvane://localhost?x=1", ""},
      {"orvane://localhost.example/index.html", ""},  // another host that merely begins alike
      {"https://example.com/index.html", ""},
      {"", ""},
  };
  // The path ends at the first "?" or "#", whichever comes first. An address whose host only
  // begins like the origin's, or that uses another scheme, gives an empty path.
  for (const auto& c : kCases) {
    EXPECT_EQ(request_path_from_address(c.address, kOrigin), c.path) << c.address;
  }
  // An origin written with a trailing "/" matches the same addresses.
  EXPECT_EQ(request_path_from_address("orvane://localhost/app.js", "orvane://localhost/"),
            "/app.js");
}

TEST(NormalizeRequestPathTest, FollowsTheStepsInOrder) {
  const struct {
    std::string_view raw;
    std::string_view normalized;
  } kCases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html/", "index.html"},
      {"/guide//", "guide/"},  // only one trailing "/" goes
      {"//", ""},              // "/" left, then its leading "/" dropped
      {"/app%2Ejs", "app.js"},
      {"%2Fapp.js", "app.js"},  // decoding comes before the leading "/" is dropped
      {"/caf%C3%A9.txt", "caf\xC3\xA9.txt"},
      {"/a%20b", "a b"},
      {"/app%2", "app%2"},  // incomplete escape stays as written
      {"/%zzapp.js", "%zzapp.js"},
      {"/%FF.js", "\xEF\xBF\xBD.js"},
      {"/%E0%80.js", "\xEF\xBF\xBD\xEF\xBF\xBD.js"},
      {"/%2F", "/"},  // an escaped "/" is not the trailing "/" step's to drop
  };
  // The order shown: one trailing "/" is removed, then the text is percent-decoded, then a leading
  // "/" is dropped. Example: "/%2F" has no trailing "/", decodes to "//" and loses one leading
  // "/", leaving "/". Incomplete or non-hex escapes stay literal, and decoded bytes that are not
  // valid UTF-8 become U+FFFD, one per bad byte.
  for (const auto& c : kCases) {
    EXPECT_EQ(normalize_request_path(c.raw), c.normalized) << c.raw;
  }
}

TEST(AssetKeyTest, JoinsTheSegmentsThatCount) {
  const struct {
    std::string_view path;
    std::string_view key;
  } kCases[] = {
      {"index.html", "/index.html"},
      {"assets//app-icon.svg", "/assets/app-icon.svg"},
      {"assets/./app-icon.svg", "/assets/app-icon.svg"},
      {"assets\\app-icon.svg", "/assets/app-icon.svg"},
      {"./assets/", "/assets"},
      {"assets/../index.html", "/assets/../index.html"},
      {"", "/"},
      {".", "/"},
  };
  // Segments split on "/" or "\". Empty and "." segments are dropped, while ".." is kept as
  // written. The rest are rejoined behind one leading "/", and nothing left gives "/".
  for (const auto& c : kCases) EXPECT_EQ(asset_key_of(c.path), c.key) << c.path;
}

TEST(CandidateKeysTest, TriesThePathThenPageThenFolderIndexThenMainPage) {
  // There are always four keys in this order, duplicates included, as the empty path shows.
  EXPECT_EQ(
      candidate_keys("splash"),
      (std::array<std::string, 4>{"/splash", "/splash.html", "/splash/index.html", "/index.html"}));
  EXPECT_EQ(candidate_keys(""),
            (std::array<std::string, 4>{"/", "/.html", "/index.html", "/index.html"}));
}


}  // namespace
}  // namespace orvane
