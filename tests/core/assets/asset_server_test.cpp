/*
 * Serves the fixture folder and small in-memory asset sets through serve and AssetProvider, then
 * checks the answers. The checks cover how request paths are cleaned up and where they fall back,
 * the content type, the bytes sent, and the headers. Above all they cover the policy header that
 * pages get, with script and style hash sources added to it. header and directive_sources read
 * values back out of an answer. The fixture suite reads and builds its set once; DamagedBodiesTest
 * copies the asset entries before each test so bodies can be swapped without touching the shared
 * set.
 */
#include "assets/asset_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "assets/request_path.h"
#include "script_hash.h"

namespace orvane {
namespace {

using asset_tests::bytes_of;
using asset_tests::kConfiguredPolicy;
using asset_tests::kOrigin;
using asset_tests::TestAssetSet;
using asset_tests::text_file;

// Returns the first header whose name matches exactly, letter case included, or nullopt when the
// answer lacks it.
std::optional<std::string> header(const ServedAsset& served, std::string_view name) {
  const auto found = std::find_if(served.headers.begin(), served.headers.end(),
                                  [&](const auto& h) { return h.first == name; });
  if (found == served.headers.end()) return std::nullopt;
  return found->second;
}

// The sources of one directive of a policy header value.
std::vector<std::string> directive_sources(std::string_view policy, std::string_view name) {
  // The trailing space keeps a name from matching a longer directive name that begins with it, and
  // keeps a directive with no sources from matching at all.
  const std::string prefix = std::string(name) + " ";
  std::size_t start = 0;
  while (start < policy.size()) {
    // Directives are split on "; ". The last one has no separator, so find gives npos and end
    // becomes the policy's size.
    const std::size_t end = std::min(policy.find("; ", start), policy.size());
    const std::string_view directive = policy.substr(start, end - start);
    if (directive.starts_with(prefix)) {
      std::vector<std::string> sources;
      std::size_t at = prefix.size();
      // Using <= reads the final source, which runs to the end of the directive. For "script-src
      // 'self' 'unsafe-inline'" the sources are 'self' and 'unsafe-inline'.
      while (at <= directive.size()) {
        const std::size_t next = std::min(directive.find(' ', at), directive.size());
        sources.emplace_back(directive.substr(at, next - at));
        at = next + 1;
      }
      return sources;
    }
    // Skips the two separator characters. After the last directive, start passes the size and the
    // loop ends, returning empty when the name was never found.
    start = end + 2;
  }
  return {};
}

class FixtureServeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // files_ keeps the source bytes so tests can compare served bodies with what went in.
    files_ = asset_tests::read_folder(asset_tests::kFixtureFolder);
    set_ = asset_tests::build_set(files_);
  }
  static void TearDownTestSuite() { set_.reset(); }

  static ServedAsset serve_path(std::string_view request_path) {
    return serve(set_->provider(), request_path, kConfiguredPolicy, kOrigin);
  }

  static inline std::vector<SourceFile> files_;
  static inline std::unique_ptr<TestAssetSet> set_;
};

struct ServeCase {
  const char* name;
  std::string request;  // a path below the origin, or a whole address
  std::string_view served_key;
  std::string_view content_type;
};

class ServePathTest : public FixtureServeTest, public ::testing::WithParamInterface<ServeCase> {};

TEST_P(ServePathTest, FindsTypesAndHeadsTheAnswer) {
  ASSERT_NE(set_, nullptr);
  const ServeCase& c = GetParam();
  // Requests that begin with the origin are whole addresses; request_path_from_address reduces
  // them to a path before serve sees them.
  const std::string path =
      c.request.starts_with(kOrigin) ? request_path_from_address(c.request, kOrigin) : c.request;
  const ServedAsset served = serve_path(path);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.content_type, c.content_type);
  EXPECT_EQ(served.body, asset_tests::file_bytes(files_, c.served_key));
  EXPECT_EQ(header(served, kContentTypeHeader), std::string(c.content_type));
  EXPECT_EQ(header(served, kAllowOriginHeader), std::string(kOrigin));
  // Keys ending in .html are pages, including the main page that misses fall back to. Pages get
  // the policy header as a third header; other assets get only content type and allowed origin.
  const bool is_page = c.served_key.ends_with(".html");
  EXPECT_EQ(header(served, kPolicyHeader).has_value(), is_page);
  EXPECT_EQ(served.headers.size(), is_page ? 3u : 2u);
}

// All missing or malformed paths still answer 200 with /index.html, because the fixture has a main
// page. Only the served key tells a fallback apart from a direct hit.
INSTANTIATE_TEST_SUITE_P(
    Paths, ServePathTest,
    ::testing::Values(
        ServeCase{"EmptyPath", "", "/index.html", "text/html"},
        ServeCase{"SingleSlash", "/", "/index.html", "text/html"},
        ServeCase{"QueryAndFragmentIgnored", "orvane://localhost/splash.html?x=1#top",
                  "/splash.html", "text/html"},
        ServeCase{"AddressOfTheOriginAlone", "orvane://localhost", "/index.html", "text/html"},
        ServeCase{"OneTrailingSlashDropped", "/index.html/", "/index.html", "text/html"},
        ServeCase{"EmptySegmentDropped", "/assets//app-icon.svg", "/assets/app-icon.svg",
                  "image/svg+xml"},
        ServeCase{"DotSegmentDropped", "/assets/./app-icon.svg", "/assets/app-icon.svg",
                  "image/svg+xml"},
        ServeCase{"BackslashSeparates", "/assets\\app-icon.svg", "/assets/app-icon.svg",
                  "image/svg+xml"},
        ServeCase{"PercentEscapeDecoded", "/app%2Ejs", "/app.js", "text/javascript"},
        ServeCase{"PageFallback", "/splash", "/splash.html", "text/html"},
        ServeCase{"FolderIndexFallback", "/guide", "/guide/index.html", "text/html"},
        ServeCase{"FolderIndexFallbackWithSlash", "/guide/", "/guide/index.html", "text/html"},
        ServeCase{"LetterCaseCounts", "/Index.html", "/index.html", "text/html"},
        ServeCase{"ParentSegmentFindsNothing", "/assets/../index.html", "/index.html", "text/html"},
        ServeCase{"MissingImageGetsTheMainPage", "/missing.png", "/index.html", "text/html"},
        ServeCase{"IncompleteEscape", "/app%2", "/index.html", "text/html"},
        ServeCase{"NonHexEscape", "/%zzapp.js", "/index.html", "text/html"},
        ServeCase{"InvalidUtf8Escape", "/app%FF.js", "/index.html", "text/html"},
        ServeCase{"OverlongUtf8Escape", "/%C0%AEapp.js", "/index.html", "text/html"},
        ServeCase{"EscapedNul", "/app.js%00", "/index.html", "text/html"},
        ServeCase{"StyleSheet", "/styles.css", "/styles.css", "text/css"},
        ServeCase{"Script", "/legacy.js", "/legacy.js", "text/javascript"},
        ServeCase{"Png", "/assets/logo.png", "/assets/logo.png", "image/png"},
        ServeCase{"Webm", "/assets/launch.webm", "/assets/launch.webm", "video/webm"},
        ServeCase{"NoExtension", "/LICENSE", "/LICENSE", "application/octet-stream"}),
    [](const ::testing::TestParamInfo<ServeCase>& case_info) {
      // The case name becomes the test name, so a failure names the path rule it broke.
      return std::string(case_info.param.name);
    });

TEST_F(FixtureServeTest, PagePolicyListsTheScriptHashesAfterSelfAndInline) {
  ASSERT_NE(set_, nullptr);
  std::vector<std::string> hashes;
  // Expected hashes come from the scripts' source bytes, independent of the built set.
  for (const std::string_view key : {"/app.js", "/legacy.js", "/motion.js"}) {
    const std::vector<std::uint8_t> bytes = asset_tests::file_bytes(files_, key);
    hashes.push_back(*script_hash_source(asset_tests::text_of(bytes)));
  }
  // Hashes follow 'self' and 'unsafe-inline' in sorted order, which is_sorted then checks from the
  // third source on.
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::string> expected_script_src = {"'self'", "'unsafe-inline'"};
  expected_script_src.insert(expected_script_src.end(), hashes.begin(), hashes.end());

  for (const std::string_view path : {"/", "/splash.html", "/guide/"}) {
    const std::optional<std::string> policy = header(serve_path(path), kPolicyHeader);
    ASSERT_TRUE(policy.has_value()) << path;
    const std::vector<std::string> script_src = directive_sources(*policy, "script-src");
    EXPECT_EQ(script_src, expected_script_src) << path;
    EXPECT_TRUE(std::is_sorted(script_src.begin() + 2, script_src.end()));
    // 'self' is already in the configured script-src and must appear only once.
    EXPECT_EQ(std::count(script_src.begin(), script_src.end(), "'self'"), 1);
    // style-src, connect-src and object-src must come out exactly as configured.
    EXPECT_EQ(directive_sources(*policy, "style-src"),
              (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
    EXPECT_EQ(
        directive_sources(*policy, "connect-src"),
        (std::vector<std::string>{"ipc:", "http://orvane.localhost", "https://portal.example.test",
                                  "https://*.googleapis.com"}));
    EXPECT_EQ(directive_sources(*policy, "object-src"), (std::vector<std::string>{"'none'"}));
  }
}

TEST_F(FixtureServeTest, PageHashSourcesAreTheScriptListThenThePagesOwn) {
  ASSERT_NE(set_, nullptr);
  const AssetProvider provider = set_->provider();
  // A non-page key gets the same script list; only a page's own sources could make the two differ.
  const std::vector<HashSource> for_page = provider.page_hash_sources("/index.html");
  const std::vector<HashSource> for_non_page = provider.page_hash_sources("/styles.css");
  ASSERT_EQ(for_page.size(), 3u);
  ASSERT_EQ(for_non_page.size(), 3u);
  for (std::size_t i = 0; i < for_page.size(); ++i) {
    EXPECT_EQ(for_page[i].text, set_->built().script_hashes[i]);
    EXPECT_EQ(for_non_page[i].text, set_->built().script_hashes[i]);
  }
}

TEST_F(FixtureServeTest, NoPolicyConfiguredMeansNoPolicyHeader) {
  ASSERT_NE(set_, nullptr);
  // An empty policy string means no policy header, even on the main page.
  const ServedAsset served = serve(set_->provider(), "/", "", kOrigin);
  EXPECT_EQ(served.status, 200);
  EXPECT_FALSE(header(served, kPolicyHeader).has_value());
}

// Tables whose bodies can be swapped for broken ones; the index stays valid
// because the keys and their slots do not change.
class DamagedBodiesTest : public FixtureServeTest {
 protected:
  // Runs before each test, so every test starts from intact entries while the suite's shared set
  // stays untouched.
  void SetUp() override {
    ASSERT_NE(set_, nullptr);
    const AssetTables& tables = set_->tables();
    entries_.assign(tables.assets.entries.begin(), tables.assets.entries.end());
    tables_ = tables;
    // Points the copied tables at entries_, so a body swapped there is what the next AssetProvider
    // reads.
    tables_.assets.entries = entries_;
  }

  // Callers pass only keys present in the fixture.
  AssetEntry& entry(std::string_view key) {
    return *std::find_if(entries_.begin(), entries_.end(),
                         [&](const AssetEntry& e) { return e.key == key; });
  }

  std::vector<AssetEntry> entries_;
  AssetTables tables_;
};

TEST_F(DamagedBodiesTest, ABodyThatDoesNotDecompressCountsAsAbsent) {
  const std::vector<std::uint8_t> garbage = bytes_of("this is not a brotli stream at all");
  // The truncated and trailing-byte cases start from the real compressed body, so they test only
  // the ends of an otherwise valid stream.
  const std::span<const std::uint8_t> intact = entry("/app.js").body;
  std::vector<std::uint8_t> with_trailing(intact.begin(), intact.end());
  with_trailing.push_back(0);
  const struct {
    const char* name;
    std::span<const std::uint8_t> body;
  } kBroken[] = {
      {"garbage", garbage},
      {"truncated", intact.first(intact.size() - 1)},
      {"trailing bytes", with_trailing},
      {"empty", {}},
  };
  for (const auto& broken : kBroken) {
    entry("/app.js").body = broken.body;
    // Each case gets a fresh provider over tables_, and every kind of broken body must read as
    // absent.
    EXPECT_FALSE(AssetProvider(tables_).asset_body("/app.js").has_value()) << broken.name;
  }
}

TEST_F(DamagedBodiesTest, FallbacksGoOnPastABrokenBody) {
  const std::vector<std::uint8_t> garbage = bytes_of("broken");
  // /splash falls back to /splash.html. With that body broken, the next fallback, the main page,
  // answers and keeps its page headers.
  entry("/splash.html").body = garbage;
  const ServedAsset served = serve(AssetProvider(tables_), "/splash", kConfiguredPolicy, kOrigin);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, asset_tests::file_bytes(files_, "/index.html"));
  EXPECT_TRUE(header(served, kPolicyHeader).has_value());
}

TEST_F(DamagedBodiesTest, ABrokenMainPageLeavesOnlyTheErrorAnswer) {
  const std::vector<std::uint8_t> garbage = bytes_of("broken");
  entry("/index.html").body = garbage;
  const ServedAsset served =
      serve(AssetProvider(tables_), "/missing.png", kConfiguredPolicy, kOrigin);
  EXPECT_EQ(served.status, 500);
  // The message names the requested path without its leading slash, not the main page it last
  // tried.
  EXPECT_EQ(asset_tests::text_of(served.body), "asset not found: missing.png");
}

TEST(ServeWithoutMainPageTest, AnswersFiveHundredOnlyWhenNothingIsFound) {
  // A set with no main page, so a miss has nothing to fall back to.
  const auto set = asset_tests::build_set({text_file("/app.js", "a();")});
  ASSERT_NE(set, nullptr);
  const AssetProvider provider = set->provider();

  // An empty path asks for index.html, so that name is reported. In /a%20b/ the %20 is decoded and
  // the trailing slash dropped, giving "a b".
  const struct {
    std::string_view request;
    std::string_view body;
  } kMissing[] = {
      {"/missing", "asset not found: missing"},
      {"", "asset not found: index.html"},
      {"/a%20b/", "asset not found: a b"},
  };
  for (const auto& c : kMissing) {
    const ServedAsset served = serve(provider, c.request, kConfiguredPolicy, kOrigin);
    EXPECT_EQ(served.status, 500) << c.request;
    EXPECT_EQ(served.content_type, "text/plain");
    EXPECT_EQ(asset_tests::text_of(served.body), c.body);
    // Error answers carry exactly these two headers in this order, with no policy header.
    EXPECT_EQ(served.headers, (std::vector<std::pair<std::string, std::string>>{
                                  {"Content-Type", "text/plain"},
                                  {"Access-Control-Allow-Origin", std::string(kOrigin)}}));
  }
  EXPECT_EQ(serve(provider, "/app.js", kConfiguredPolicy, kOrigin).status, 200);
}

TEST(ServeInMemoryTest, PercentEncodedUtf8FindsItsAsset) {
  // The key holds the two UTF-8 bytes of é; the request spells them as %C3%A9 and must decode to
  // the same bytes.
  const auto set = asset_tests::build_set(
      {text_file("/index.html", "<html>"), text_file("/caf\xC3\xA9.txt", "menu")});
  ASSERT_NE(set, nullptr);
  const ServedAsset served = serve(set->provider(), "/caf%C3%A9.txt", kConfiguredPolicy, kOrigin);
  EXPECT_EQ(asset_tests::text_of(served.body), "menu");
  EXPECT_EQ(served.content_type, "text/html");  // any other extension
}

TEST(ServeInMemoryTest, PagesGoOutAsUtf8TextOtherAssetsAsStored) {
  const std::string broken_text = "<!doctype html>\n<p>caf\xE9</p>";
  const auto set = asset_tests::build_set(
      {text_file("/index.html", broken_text), text_file("/data.bin", "\xE9\xFF")});
  ASSERT_NE(set, nullptr);
  const AssetProvider provider = set->provider();
  EXPECT_EQ(asset_tests::text_of(serve(provider, "/", kConfiguredPolicy, kOrigin).body),
            "<!doctype html>\n<p>caf\xEF\xBF\xBD</p>");
  EXPECT_EQ(asset_tests::text_of(serve(provider, "/data.bin", kConfiguredPolicy, kOrigin).body),
            "\xE9\xFF");
}

TEST(ServeInMemoryTest, APagesOwnStyleSourcesWidenStyleSrc) {
  const auto set =
      asset_tests::build_set({text_file("/index.html", "<html>"), text_file("/app.js", "a();")});
  ASSERT_NE(set, nullptr);
  const HashSource own[] = {{HashKind::kStyle, "'sha256-own-style'"}};
  std::vector<PageHashEntry> pages(set->tables().pages.entries.begin(),
                                   set->tables().pages.entries.end());
  ASSERT_EQ(pages.size(), 1u);
  // sources refers to own, and tables refers to pages; both locals outlive every use below.
  pages[0].sources = own;
  AssetTables tables = set->tables();
  tables.pages.entries = pages;

  const AssetProvider provider(tables);
  // The page's hash sources are the script list first, then its own sources.
  const std::vector<HashSource> sources = provider.page_hash_sources("/index.html");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].text, *script_hash_source("a();"));
  EXPECT_EQ(sources[1].text, "'sha256-own-style'");

  const std::optional<std::string> policy =
      header(serve(provider, "/", kConfiguredPolicy, kOrigin), kPolicyHeader);
  ASSERT_TRUE(policy.has_value());
  // The style hash widens only style-src; script-src keeps the single script hash.
  EXPECT_EQ(directive_sources(*policy, "style-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'", "'sha256-own-style'"}));
  EXPECT_EQ(directive_sources(*policy, "script-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'", *script_hash_source("a();")}));
}

}  // namespace
}  // namespace orvane
