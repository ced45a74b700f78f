// Build-time construction of the asset tables from the pages folder: every
// file becomes an asset keyed "/" + its relative path, compressed with
// brotli; every ".js" file adds a script hash source; every ".html" file
// gets a (empty) page hash entry; both indexes are searched for.
//
// BuiltAssets owns the data; BuiltAssetsView lends it out as AssetTables,
// the form the program serves from, so tests can serve in-memory sets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_tables.h"
#include "base/result.h"

namespace orvane {

// One input file: its asset key and its bytes as stored.
struct SourceFile {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

// Every regular file below `folder`, sorted by key, except the folder's own
// README.md (notes for developers, not a page asset).
Result<std::vector<SourceFile>> read_pages_folder(const std::filesystem::path& folder);

// `files` with the files the build generated put in, sorted by key: a
// generated file replaces the source file of the same key (a page script whose
// values the build fills in, for example).
std::vector<SourceFile> with_generated_files(std::vector<SourceFile> files,
                                             std::vector<SourceFile> generated);

struct BuiltAsset {
  std::string key;
  std::vector<std::uint8_t> body;  // one complete brotli stream, 22-bit window
};

struct BuiltHashSource {
  HashKind kind;
  std::string text;
};

struct BuiltPage {
  std::string key;
  std::vector<BuiltHashSource> sources;
};

struct BuiltIndex {
  std::uint64_t hash_key = 0;
  std::vector<DisplacementPair> pairs;
};

struct BuiltAssets {
  std::vector<BuiltAsset> assets;  // in slot order of asset_index
  BuiltIndex asset_index;
  std::vector<std::string> script_hashes;  // ascending byte order
  std::vector<BuiltPage> pages;            // in slot order of page_index
  BuiltIndex page_index;
};

// Fails when a key occurs twice, a body cannot be compressed or no index is found.
Result<BuiltAssets> build_assets(const std::vector<SourceFile>& files);

// AssetTables over a BuiltAssets, which must outlive the view and stay unchanged.
class BuiltAssetsView {
 public:
  explicit BuiltAssetsView(const BuiltAssets& built);
  BuiltAssetsView(const BuiltAssetsView&) = delete;
  BuiltAssetsView& operator=(const BuiltAssetsView&) = delete;

  const AssetTables& tables() const { return tables_; }

 private:
  std::vector<AssetEntry> assets_;
  std::vector<HashSource> script_hashes_;
  std::vector<std::vector<HashSource>> page_sources_;
  std::vector<PageHashEntry> pages_;
  AssetTables tables_;
};

}  // namespace orvane
