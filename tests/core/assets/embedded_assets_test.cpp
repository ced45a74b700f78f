/*
 * Checks the asset tables compiled into the program against the ui folder on disk, with the
 * build's generated pages put in place of their sources. SetUp reads the folders afresh for each
 * test, while tables_ holds what was compiled in. Each test reaches an asset in one of two ways:
 * find_entry over the perfect-hash index, or AssetProvider with serve. A stale or incomplete build
 * therefore fails here. Besides byte-for-byte contents, the tests cover the sorted script hash
 * list, the per-page entries, the policy header on the two window pages, and the embedded fonts
 * and licence texts.
 */
#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_test_support.h"
#include "assets/asset_index.h"
#include "assets/asset_server.h"
#include "perfect_hash.h"
#include "script_hash.h"

namespace orvane {
namespace {

// The tables compiled into the program must hold exactly the files of ui/
// as they are now, with those the build generated in their place, found
// through the generated index.
class EmbeddedAssetsTest : public ::testing::Test {
 protected:
  // Runs before every test, so files_ always matches the current files on disk.
  void SetUp() override {
    files_ = with_generated_files(asset_tests::read_folder(asset_tests::kUiFolder),
                                  asset_tests::read_folder(asset_tests::kGeneratedPagesFolder));
  }

  // These are the compiled-in tables under test. files_ is what they are compared against.
  const AssetTables& tables_ = embedded_asset_tables();
  std::vector<SourceFile> files_;
};

TEST_F(EmbeddedAssetsTest, EveryFileOfTheFolderIsFoundWithItsBytes) {
  // An empty folder read would let every loop below pass with nothing checked, so the test stops
  // here first.
  ASSERT_FALSE(files_.empty());
  // Equal counts, together with a hit for every file below, mean the table holds no entry without
  // a file. The index must have exactly as many displacement pairs as displacement_pair_count
  // gives for this many keys.
  EXPECT_EQ(tables_.assets.entries.size(), files_.size());
  EXPECT_EQ(tables_.assets.index.pairs.size(), displacement_pair_count(files_.size()));
  const AssetProvider provider(tables_);
  for (const SourceFile& file : files_) {
    // The entry's key is compared as well as checked for null, so a lookup that lands on another
    // file's entry still fails.
    const AssetEntry* entry = find_entry(tables_.assets.index, tables_.assets.entries, file.key);
    ASSERT_NE(entry, nullptr) << file.key;
    EXPECT_EQ(entry->key, file.key);
    // asset_body must give back exactly the file's bytes, whatever form the table stores them in.
    EXPECT_EQ(provider.asset_body(file.key), file.bytes) << file.key;
  }
}

TEST_F(EmbeddedAssetsTest, TheReleaseInfoScriptCarriesTheProjectVersion) {
  const AssetProvider provider(tables_);
  const std::optional<std::vector<std::uint8_t>> body = provider.asset_body("/release-info.js");
  ASSERT_TRUE(body.has_value());
  const std::string script = asset_tests::text_of(*body);
  // ORVANE_PROJECT_VERSION is joined to the literals around it by adjacent-literal concatenation,
  // so it must expand to a string literal. The script must contain the whole declaration verbatim.
  EXPECT_NE(script.find("const installedAppVersion = '" ORVANE_PROJECT_VERSION "';"),
            std::string::npos)
      << script;
}

TEST_F(EmbeddedAssetsTest, TheScriptListHoldsTheSortedHashOfEveryScript) {
  std::vector<std::string> expected;
  for (const SourceFile& file : files_) {
    // Every .js file contributes its hash source. The dereference expects script_hash_source to
    // yield a value for each script.
    if (file.key.ends_with(".js"))
      expected.push_back(*script_hash_source(asset_tests::text_of(file.bytes)));
  }
  // Sorting gives the order the table must already have. Comparing whole vectors also rules out
  // hashes that are extra or missing.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> listed;
  for (const HashSource& source : tables_.script_hashes) {
    EXPECT_EQ(source.kind, HashKind::kScript);
    // Every listed hash text has the fixed length kHashSourceLength.
    EXPECT_EQ(source.text.size(), kHashSourceLength);
    listed.emplace_back(source.text);
  }
  EXPECT_EQ(listed, expected);
}

TEST_F(EmbeddedAssetsTest, EveryPageHasAnEmptyEntryOfItsOwn) {
  std::size_t page_count = 0;
  for (const SourceFile& file : files_) {
    // Only .html files count as pages. Counting them lets the final check rule out page entries
    // that have no file.
    if (!file.key.ends_with(".html")) continue;
    ++page_count;
    const PageHashEntry* page = find_entry(tables_.pages.index, tables_.pages.entries, file.key);
    ASSERT_NE(page, nullptr) << file.key;
    // The entry must exist, yet its list of sources must be empty.
    EXPECT_TRUE(page->sources.empty());
  }
  EXPECT_EQ(tables_.pages.entries.size(), page_count);
}

TEST_F(EmbeddedAssetsTest, BothWindowPagesAreServedWithTheWidenedPolicy) {
  const AssetProvider provider(tables_);
  // These are the two pages a window opens. They are passed to serve without a leading "/".
  for (const std::string_view page : {"index.html", "splash.html"}) {
    const ServedAsset served =
        serve(provider, page, asset_tests::kConfiguredPolicy, asset_tests::kOrigin);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.content_type, "text/html");
    // A missing page would fall back to index.html, so compare the bodies.
    EXPECT_EQ(served.body, provider.asset_body("/" + std::string(page))) << page;
    // The policy header is found by its name, kPolicyHeader.
    const auto policy = std::find_if(served.headers.begin(), served.headers.end(),
                                     [](const auto& h) { return h.first == kPolicyHeader; });
    ASSERT_NE(policy, served.headers.end()) << page;
    // The configured policy must have been widened with every script hash, so each hash text must
    // occur in the header value.
    for (const HashSource& source : tables_.script_hashes) {
      EXPECT_NE(policy->second.find(source.text), std::string::npos) << page;
    }
  }
}

// The reports are painted in this typeface on every machine: both faces are
// served as fonts from the pages' own origin, the licence beside them.
TEST_F(EmbeddedAssetsTest, TheReportTypefaceIsServedAsAFontBesideItsLicence) {
  const AssetProvider provider(tables_);
  // These are the four version bytes a TrueType file begins with; the start of each served body
  // must equal them.
  const std::vector<std::uint8_t> kTrueTypeVersion = {0x00, 0x01, 0x00, 0x00};
  for (const std::string_view face :
       {"fonts/LiberationSans-Regular.ttf", "fonts/LiberationSans-Bold.ttf"}) {
    const ServedAsset served =
        serve(provider, face, asset_tests::kConfiguredPolicy, asset_tests::kOrigin);
    EXPECT_EQ(served.status, 200) << face;
    EXPECT_EQ(served.content_type, "font/ttf") << face;
    // Requiring more than 100,000 bytes is asserted before std::equal runs, which keeps that
    // comparison inside the body.
    ASSERT_GT(served.body.size(), 100'000U) << face;
    EXPECT_TRUE(std::equal(kTrueTypeVersion.begin(), kTrueTypeVersion.end(), served.body.begin()))
        << face;
  }
  const std::optional<std::vector<std::uint8_t>> licence =
      provider.asset_body("/fonts/LiberationSans-LICENSE");
  ASSERT_TRUE(licence.has_value());
  EXPECT_NE(asset_tests::text_of(*licence).find("SIL OPEN FONT LICENSE Version 1.1"),
            std::string::npos);
}

// Every library copied into the pages travels with its copyright and licence
// text, embedded beside it.
struct LibraryLicenceCase {
  std::string_view library;
  std::string_view licence;
  // Each phrase must occur somewhere in the licence text. Any one that is missing is reported
  // separately.
  std::vector<std::string_view> phrases;
};

TEST_F(EmbeddedAssetsTest, EveryPageLibraryTravelsWithItsCopyrightAndLicence) {
  const AssetProvider provider(tables_);
  const std::vector<LibraryLicenceCase> cases = {
      {"/morphdom.js", "/morphdom-LICENSE",
       {"The MIT License", "Copyright (c) Patrick Steele-Idem", "Permission is hereby granted"}},
      {"/jsQR.js", "/jsQR-LICENSE", {"Apache License", "Version 2.0, January 2004"}},
      {"/qrcode.js", "/qrcode-LICENSE",
       {"Licence (its package's licence field): MIT", "Copyright (c) 2009 Kazuhiko Arase",
        "Permission is hereby granted", "The above copyright notice and this permission notice"}},
  };
  for (const LibraryLicenceCase& c : cases) {
    // EXPECT rather than ASSERT, so a missing library still lets its licence be checked.
    EXPECT_TRUE(provider.asset_body(c.library).has_value()) << c.library;
    const std::optional<std::vector<std::uint8_t>> licence = provider.asset_body(c.licence);
    ASSERT_TRUE(licence.has_value()) << c.licence;
    const std::string text = asset_tests::text_of(*licence);
    for (const std::string_view phrase : c.phrases) {
      // The failure message names both the licence key and the missing phrase.
      EXPECT_NE(text.find(phrase), std::string::npos) << c.licence << " lacks: " << phrase;
    }
  }
}

}  // namespace
}  // namespace orvane
