// Build-time search for a perfect-hash index over a fixed key set.
//
// Keys fall into ceil(n / 5) buckets by g mod P; buckets are placed largest
// first, each by the first displacement pair (d1, d2) that puts all of its
// keys into free slots. A hash key for which some bucket finds no pair is
// dropped and the next one from a fixed sequence is tried, so the same keys
// always give the same index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_tables.h"
#include "base/result.h"

namespace orvane {

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<DisplacementPair> pairs;
  // slots[i] is the slot of keys[i]; together they are a permutation of 0..n-1.
  std::vector<std::size_t> slots;
};

// ceil(n / 5): the number of displacement pairs for n entries.
std::size_t displacement_pair_count(std::size_t n);

// Fails for duplicate keys, or when no hash key of the sequence works.
Result<PerfectHash> find_perfect_hash(std::span<const std::string> keys);

}  // namespace orvane
