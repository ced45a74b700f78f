// The three read-only tables the pages are served from: the asset table with
// its perfect-hash index, the script hash list and the page hash table.
//
// Everything here is a view. The program's tables are constant data of the
// executable (assets/embedded_assets.h); tests build theirs in memory. Either
// way the viewed storage must outlive every view of it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane {

// One displacement pair of a perfect-hash index.
struct DisplacementPair {
  std::uint32_t d1;
  std::uint32_t d2;
};

// The parameters of a perfect hash over a fixed key set: the SipHash key and
// ceil(n / 5) displacement pairs for n entries.
struct IndexView {
  std::uint64_t hash_key = 0;
  std::span<const DisplacementPair> pairs;
};

// One asset: its key ("/" + path below the pages folder) and its body, one
// complete brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> body;
};

enum class HashKind { kScript, kStyle };

// A content-security-policy source for one piece of code, such as
// 'sha256-<44 base64 characters>'.
struct HashSource {
  HashKind kind;
  std::string_view text;
};

// The hash sources that belong to one page alone.
struct PageHashEntry {
  std::string_view key;
  std::span<const HashSource> sources;
};

// Entries are stored in the slot order their index gives.
struct AssetTable {
  IndexView index;
  std::span<const AssetEntry> entries;
};

struct PageHashTable {
  IndexView index;
  std::span<const PageHashEntry> entries;
};

struct AssetTables {
  AssetTable assets;
  // Sorted ascending by text; every entry is of kind kScript.
  std::span<const HashSource> script_hashes;
  PageHashTable pages;
};

}  // namespace orvane
