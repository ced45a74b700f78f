// Asset sets for the tests: the fixture folder or in-memory files, built the
// way the generator builds the program's set and served from memory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asset_builder.h"
#include "assets/asset_provider.h"

namespace orvane::asset_tests {

// Each path comes from a macro the build must define, or this header does not compile.
inline const std::filesystem::path kFixtureFolder = ORVANE_ASSETS_FIXTURE;
inline const std::filesystem::path kUiFolder = ORVANE_UI_FOLDER;
inline const std::filesystem::path kGeneratedPagesFolder = ORVANE_GENERATED_PAGES_FOLDER;

// Each char becomes one byte, so embedded NULs survive only when the view's length includes them.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline SourceFile text_file(std::string key, std::string_view text) {
  return SourceFile{std::move(key), bytes_of(text)};
}

// A built set with its tables view; neither moves once made.
class TestAssetSet {
 public:
  // view_ is made from built_, so built_ must stay declared first to be initialized before it.
  explicit TestAssetSet(BuiltAssets built) : built_(std::move(built)), view_(built_) {}
  TestAssetSet(const TestAssetSet&) = delete;
  TestAssetSet& operator=(const TestAssetSet&) = delete;

  const BuiltAssets& built() const { return built_; }
  const AssetTables& tables() const { return view_.tables(); }
  // Each call wraps the same tables in a new provider.
  AssetProvider provider() const { return AssetProvider(tables()); }

 private:
  BuiltAssets built_;
  BuiltAssetsView view_;
};

inline std::unique_ptr<TestAssetSet> build_set(const std::vector<SourceFile>& files) {
  Result<BuiltAssets> built = build_assets(files);
  // Uses EXPECT rather than ASSERT because this function returns a value. The error text is
  // streamed only when the check fails, and on failure the caller gets null.
  EXPECT_TRUE(built.has_value()) << built.error().text();
  if (!built) return nullptr;
  return std::make_unique<TestAssetSet>(std::move(*built));
}

inline std::vector<SourceFile> read_folder(const std::filesystem::path& folder) {
  Result<std::vector<SourceFile>> files = read_pages_folder(folder);
  EXPECT_TRUE(files.has_value()) << files.error().text();
  // On failure the caller gets no files, and the failure is already recorded.
  return files ? std::move(*files) : std::vector<SourceFile>{};
}

inline std::vector<std::uint8_t> file_bytes(const std::vector<SourceFile>& files,
                                            std::string_view key) {
  for (const SourceFile& file : files) {
    if (file.key == key) return file.bytes;
  }
  // A missing key fails the test but returns empty bytes, so the calling comparison still runs.
  ADD_FAILURE() << "no file " << key;
  return {};
}

// The policy configured for the program, with hosts chosen for the tests.
inline constexpr std::string_view kConfiguredPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https:; "
    "connect-src ipc: http://orvane.localhost https://portal.example.test https://*.googleapis.com; "
    "object-src 'none'; base-uri 'self'";

// Tests detect whole addresses by this prefix and expect it back in the allowed-origin header.
inline constexpr std::string_view kOrigin = "orvane://localhost";

}  // namespace orvane::asset_tests
