// Lookup in a perfect-hash index: one SipHash-1-3-128 of the key, one
// displacement pair, one key comparison, whatever the size of the table.
//
// The same arithmetic is used by the build-time generator to choose an index
// and by the program to search it, so both link this module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/asset_tables.h"
#include "base/result.h"

namespace orvane {

// The 128-bit SipHash output as two halves, each read little-endian from the
// 16 output bytes (h1 from bytes 0..7, h2 from bytes 8..15).
struct SipHash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};

// SipHash-1-3 with 128-bit output over `bytes`, keyed with the 128-bit key
// whose first 64-bit half is 0 and whose second half is `hash_key` (each
// half little-endian, as in the reference key layout).
Result<SipHash128> siphash13_128(std::uint64_t hash_key, std::string_view bytes);

// The three numbers a key contributes to its slot.
struct KeyHashes {
  std::uint32_t g;   // upper 32 bits of h1: picks the displacement pair
  std::uint32_t f1;  // lower 32 bits of h1
  std::uint32_t f2;  // lower 32 bits of h2
};

KeyHashes key_hashes(const SipHash128& hash);

// (d2 + f1 * d1 + f2) in wrapping 32-bit arithmetic, then mod n (n > 0).
std::size_t displaced_slot(const KeyHashes& hashes, DisplacementPair pair, std::size_t n);

// The slot `key` maps to in an index over n entries; nothing when the index
// is empty or malformed, or the hash cannot be computed.
std::optional<std::size_t> index_slot(const IndexView& index, std::size_t n, std::string_view key);

// The entry whose key equals `key` byte for byte, or nullptr. Entry must have
// a `key` member convertible to std::string_view.
template <class Entry>
const Entry* find_entry(const IndexView& index, std::span<const Entry> entries,
                        std::string_view key) {
  const std::optional<std::size_t> slot = index_slot(index, entries.size(), key);
  if (!slot || entries[*slot].key != key) return nullptr;
  return &entries[*slot];
}

}  // namespace orvane
