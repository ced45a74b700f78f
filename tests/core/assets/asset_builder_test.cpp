/*
 * Checks how the pages folder becomes built assets. Scripts are hashed into quoted sha256 sources,
 * and the folder is read into files keyed by slashed relative path. Generated files are merged
 * over the folder's files, and build_assets turns the result into script hashes, a page list,
 * compressed bodies and a keyed asset table. The fixture suite reads and builds the fixture folder
 * once, and its tests share that set to check the round trip of bodies, the stream header and the
 * slot order of the index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "assets/asset_index.h"
#include "script_hash.h"

namespace orvane {
namespace {

using asset_tests::bytes_of;
using asset_tests::text_file;

// Both expected strings are eight characters of "'sha256-", 44 of padded base64 for a 32-byte
// digest and one closing quote, 53 in all, so the length check pins every source to that one fixed
// size.
TEST(ScriptHashTest, IsTheBase64Sha256SourceOfTheText) {
  const struct {
    std::string_view text;
    std::string_view source;
  } kCases[] = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
  };
  for (const auto& c : kCases) {
    const Result<std::string> source = script_hash_source(c.text);
    ASSERT_TRUE(source.has_value()) << source.error().text();
    EXPECT_EQ(*source, c.source);
    EXPECT_EQ(source->size(), kHashSourceLength);
  }
}

// Only a CR right before an LF is dropped. A lone CR, a trailing CR and an LF followed by a CR all
// stay, so those texts hash differently from their LF-only forms.
TEST(ScriptHashTest, ReadsCrLfAsLfButKeepsOtherCarriageReturns) {
  const struct {
    std::string_view first;
    std::string_view second;
    bool same;
  } kCases[] = {
      {"a();\r\nb();\r\n", "a();\nb();\n", true},
      {"a();\r\r\n", "a();\n", false},  // only the CR right before LF goes
      {"a();\rb();", "a();\nb();", false},
      {"a();\n\r", "a();\n", false},
      {"a();\r", "a();", false},
  };
  for (const auto& c : kCases) {
    const Result<std::string> first = script_hash_source(c.first);
    const Result<std::string> second = script_hash_source(c.second);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first == *second, c.same) << c.first;
  }
}

TEST(ScriptHashTest, FixtureScriptsSavedWithCrLfAndLfHashTheSame) {
  const std::vector<SourceFile> files = asset_tests::read_folder(asset_tests::kFixtureFolder);
  const std::string crlf = asset_tests::text_of(asset_tests::file_bytes(files, "/legacy.js"));
  const std::string lf = asset_tests::text_of(asset_tests::file_bytes(files, "/app.js"));
  // A checkout that rewrote line ends would make this test prove nothing.
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  ASSERT_EQ(lf.find('\r'), std::string::npos);
  const Result<std::string> from_crlf = script_hash_source(crlf);
  ASSERT_TRUE(from_crlf.has_value()) << from_crlf.error().text();
  // The whole Result is compared, so an error from the LF text would also fail here.
  EXPECT_EQ(script_hash_source(lf), *from_crlf);
}

// The fixture's README.md is left out: it is the folder's notes, not a page.
TEST(ReadPagesFolderTest, KeysEveryFileByItsSlashedRelativePathInByteOrder) {
  // Order is by bytes, not by case-folded name. "/LICENSE" comes first because 'L' sorts before
  // every lowercase letter, and "/assets/…" and "/guide/…" sort by their first segment among the
  // root files.
  const std::vector<SourceFile> files = asset_tests::read_folder(asset_tests::kFixtureFolder);
  std::vector<std::string> keys;
  for (const SourceFile& file : files) keys.push_back(file.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/LICENSE", "/app.js", "/assets/app-icon.svg",
                                            "/assets/launch.webm", "/assets/logo.png",
                                            "/guide/index.html", "/index.html", "/legacy.js",
                                            "/motion.js", "/splash.html", "/styles.css"}));
}

TEST(ReadPagesFolderTest, AMissingFolderIsAnError) {
  const std::filesystem::path missing = asset_tests::kFixtureFolder / "no-such-folder";
  const Result<std::vector<SourceFile>> files = read_pages_folder(missing);
  ASSERT_FALSE(files.has_value());
  // The error text carries the path exactly as it was passed in.
  EXPECT_EQ(files.error().text(), "pages folder not found: " + missing.string());
}

TEST(ReadPagesFolderTest, AFileIsNotAFolder) {
  // Only the failure is checked here, not its text.
  const Result<std::vector<SourceFile>> files =
      read_pages_folder(asset_tests::kFixtureFolder / "index.html");
  ASSERT_FALSE(files.has_value());
}

TEST(WithGeneratedFilesTest, AGeneratedFileReplacesItsNamesakeAndTheKeysStaySorted) {
  // The generated "/release-info.js" replaces the folder's file of the same key rather than adding
  // a second entry, and the new "/b.js" is merged into place so the keys stay sorted.
  const std::vector<SourceFile> files = with_generated_files(
      {text_file("/a.js", "a"), text_file("/release-info.js", "'@V@'"), text_file("/z.css", "z")},
      {text_file("/release-info.js", "'2.1.0'"), text_file("/b.js", "b")});
  std::vector<std::pair<std::string, std::string>> seen;
  for (const SourceFile& file : files) seen.emplace_back(file.key, asset_tests::text_of(file.bytes));
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"/a.js", "a"}, {"/b.js", "b"}, {"/release-info.js", "'2.1.0'"}, {"/z.css", "z"}}));
}

TEST(BuildAssetsTest, ListsTheHashOfEveryScriptOnceInAscendingOrder) {
  // Only keys ending in ".js" are hashed, nested ones included. ".json", ".jsx" and ".js.map" are
  // left out, so exactly three hashes are expected.
  const auto set = asset_tests::build_set({
      text_file("/b.js", "b();"),
      text_file("/a.js", "a();"),
      text_file("/nested/c.js", "c();"),
      text_file("/data.json", "{}"),
      text_file("/component.jsx", "x"),
      text_file("/script.js.map", "{}"),
  });
  ASSERT_NE(set, nullptr);
  std::vector<std::string> expected;
  for (const std::string_view text : {"a();", "b();", "c();"})
    expected.push_back(*script_hash_source(text));
  // The list is sorted by hash text, not by file key, so the expected list is sorted the same way
  // before comparing.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(set->built().script_hashes, expected);
  for (const HashSource& source : set->tables().script_hashes)
    EXPECT_EQ(source.kind, HashKind::kScript);
}

TEST(BuildAssetsTest, GivesEveryPageAnEmptyOwnList) {
  // Only ".html" keys become pages, so "/notes.htm" is not one. The order of pages isn't asserted,
  // which is why the keys are sorted before the check.
  const auto set = asset_tests::build_set({
      text_file("/index.html", "<html>"),
      text_file("/splash.html", "<html>"),
      text_file("/notes.htm", "<html>"),
      text_file("/app.js", "a();"),
  });
  ASSERT_NE(set, nullptr);
  std::vector<std::string> keys;
  for (const BuiltPage& page : set->built().pages) {
    keys.push_back(page.key);
    EXPECT_TRUE(page.sources.empty()) << page.key;
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"/index.html", "/splash.html"}));
}

TEST(BuildAssetsTest, RefusesAKeyGivenTwice) {
  // A repeated key fails the whole build, whatever the two bodies are.
  const Result<BuiltAssets> built =
      build_assets({text_file("/a.js", "1"), text_file("/a.js", "2")});
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().text(), "the key set holds a key twice");
}

TEST(BuildAssetsTest, AnEmptyFolderGivesEmptyTables) {
  // An empty input still builds, and a lookup on the empty tables answers no body instead of
  // failing.
  const auto set = asset_tests::build_set({});
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->tables().assets.entries.empty());
  EXPECT_TRUE(set->tables().pages.entries.empty());
  EXPECT_FALSE(set->provider().asset_body("/index.html").has_value());
}

class FixtureBodiesTest : public ::testing::Test {
 protected:
  // The folder is read and built once for the whole suite, and every test shares the static
  // members. If the build fails, set_ stays null, so each test asserts on it first.
  static void SetUpTestSuite() {
    files_ = asset_tests::read_folder(asset_tests::kFixtureFolder);
    set_ = asset_tests::build_set(files_);
  }
  // Frees the shared set once all the suite's tests have run.
  static void TearDownTestSuite() { set_.reset(); }
  static inline std::vector<SourceFile> files_;
  static inline std::unique_ptr<asset_tests::TestAssetSet> set_;
};

TEST_F(FixtureBodiesTest, EveryBodyDecompressesToTheFileAsStored) {
  ASSERT_NE(set_, nullptr);
  const AssetProvider provider = set_->provider();
  for (const SourceFile& file : files_) {
    // Each body must decompress back to exactly the bytes read from disk.
    const std::optional<std::vector<std::uint8_t>> body = provider.asset_body(file.key);
    ASSERT_TRUE(body.has_value()) << file.key;
    EXPECT_EQ(*body, file.bytes) << file.key;
  }
}

// The stream header's first bits give the window: 1, then 3 bits n with
// window 17 + n, read from the low bits up; 22 is 1 then 101.
TEST_F(FixtureBodiesTest, EveryBodyIsABrotliStreamWithA22BitWindow) {
  ASSERT_NE(set_, nullptr);
  for (const BuiltAsset& asset : set_->built().assets) {
    ASSERT_FALSE(asset.body.empty()) << asset.key;
    // With n = 5 the low four bits are 1 followed by 101 shifted up one place, 1 + 5 × 2 = 11 =
    // 0x0B. The mask 0x0F keeps just those four bits.
    EXPECT_EQ(asset.body[0] & 0x0F, 0x0B) << asset.key;
  }
}

TEST(AssetBodiesTest, AnEmptyFileIsStillAStreamWithA22BitWindow) {
  Result<BuiltAssets> built =
      build_assets({SourceFile{"/index.html", {}}, SourceFile{"/empty.css", {}}});
  ASSERT_TRUE(built.has_value()) << built.error().text();
  for (const BuiltAsset& asset : built->assets) {
    ASSERT_FALSE(asset.body.empty()) << asset.key;
    EXPECT_EQ(asset.body[0] & 0x0F, 0x0B) << asset.key;
  }
}

TEST_F(FixtureBodiesTest, AssetsAreStoredInTheSlotOrderOfTheirIndex) {
  ASSERT_NE(set_, nullptr);
  const AssetTable& table = set_->tables().assets;
  for (std::size_t slot = 0; slot < table.entries.size(); ++slot) {
    // Each entry must sit at the slot that index_slot computes from the index, the entry count and
    // its key, so a lookup by key lands on that entry.
    EXPECT_EQ(index_slot(table.index, table.entries.size(), table.entries[slot].key), slot);
  }
}

}  // namespace
}  // namespace orvane
