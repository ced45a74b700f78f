/*
 * Builds a collision-free index over a fixed key set. find_perfect_hash rejects duplicate keys,
 * then draws candidate hash keys from a splitmix64 sequence that starts at a fixed seed. For each
 * candidate, every key is hashed with siphash13_128, and the keys are grouped into buckets by g
 * modulo the pair count. The buckets are placed largest first, and they share one `taken` vector
 * of slots. The first hash key under which every bucket fits is returned, so the same key set
 * always yields the same pairs and slots.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "assets/asset_index.h"

namespace orvane {
namespace {

// This is the average bucket size. For example, 12 keys get 3 displacement pairs.
constexpr std::size_t kKeysPerPair = 5;
constexpr int kMaxHashKeyAttempts = 1000;
constexpr std::uint64_t kHashKeySeed = 0x6f7276616e65ULL;

// splitmix64: a fixed, well-spread sequence of candidate hash keys.
std::uint64_t next_hash_key(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// If any single key fails to hash, the whole search is abandoned and that error is passed back,
// rather than trying the next hash key.
Result<std::vector<KeyHashes>> hash_all(std::span<const std::string> keys, std::uint64_t hash_key) {
  std::vector<KeyHashes> hashes;
  hashes.reserve(keys.size());
  for (const std::string& key : keys) {
    const Result<SipHash128> hash = siphash13_128(hash_key, key);
    if (!hash) return fail(hash.error());
    hashes.push_back(key_hashes(*hash));
  }
  return hashes;
}

// Key numbers grouped by bucket, largest bucket first.
std::vector<std::vector<std::size_t>> buckets_by_size(const std::vector<KeyHashes>& hashes,
                                                      std::size_t pair_count) {
  std::vector<std::vector<std::size_t>> buckets(pair_count);
  // The sort is stable, so buckets of equal size keep their index order and the result stays
  // deterministic. A bucket's position no longer equals its pair index after sorting.
  for (std::size_t i = 0; i < hashes.size(); ++i) buckets[hashes[i].g % pair_count].push_back(i);
  std::stable_sort(buckets.begin(), buckets.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return buckets;
}

// The slots of a bucket's keys under `pair`, if they are free and distinct.
std::optional<std::vector<std::size_t>> free_slots(const std::vector<std::size_t>& bucket,
                                                   const std::vector<KeyHashes>& hashes,
                                                   DisplacementPair pair,
                                                   const std::vector<bool>& taken) {
  std::vector<std::size_t> slots;
  slots.reserve(bucket.size());
  for (const std::size_t key : bucket) {
    const std::size_t slot = displaced_slot(hashes[key], pair, taken.size());
    // The slot must be free, and it must also differ from the slots already chosen in this bucket,
    // because two keys of one bucket can displace to the same slot.
    if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
      return std::nullopt;
    }
    slots.push_back(slot);
  }
  return slots;
}

struct Placement {
  DisplacementPair pair;
  std::vector<std::size_t> slots;
};

// The first pair, d1 then d2 in [0, n), that puts the whole bucket into free slots.
std::optional<Placement> place_bucket(const std::vector<std::size_t>& bucket,
                                      const std::vector<KeyHashes>& hashes,
                                      const std::vector<bool>& taken) {
  // At most n squared pairs are tried, for example 9 when n is 3. The caller only gets here with n
  // greater than 0.
  const auto limit = static_cast<std::uint32_t>(taken.size());
  for (std::uint32_t d1 = 0; d1 < limit; ++d1) {
    for (std::uint32_t d2 = 0; d2 < limit; ++d2) {
      const DisplacementPair pair{d1, d2};
      if (std::optional<std::vector<std::size_t>> slots = free_slots(bucket, hashes, pair, taken)) {
        return Placement{pair, std::move(*slots)};
      }
    }
  }
  return std::nullopt;
}

// Places every bucket or gives up on this hash key.
std::optional<PerfectHash> place_buckets(const std::vector<KeyHashes>& hashes,
                                         std::uint64_t hash_key) {
  const std::size_t n = hashes.size();
  const std::size_t pair_count = displacement_pair_count(n);
  PerfectHash result{hash_key, std::vector<DisplacementPair>(pair_count, DisplacementPair{0, 0}),
                     std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  for (const std::vector<std::size_t>& bucket : buckets_by_size(hashes, pair_count)) {
    // Buckets are sorted by descending size, so the first empty bucket means every later bucket is
    // empty too.
    if (bucket.empty()) break;
    const std::optional<Placement> placement = place_bucket(bucket, hashes, taken);
    if (!placement) return std::nullopt;
    // Every key in a bucket shares g modulo pair_count, so the front key recovers the bucket's
    // pair index. Pairs of empty buckets stay {0, 0}.
    result.pairs[hashes[bucket.front()].g % pair_count] = placement->pair;
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      // Slots are marked taken only after the whole bucket has fit, so a failed attempt leaves
      // `taken` unchanged.
      taken[placement->slots[i]] = true;
      result.slots[bucket[i]] = placement->slots[i];
    }
  }
  return result;
}

bool has_duplicates(std::span<const std::string> keys) {
  std::set<std::string_view> seen;
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& key) { return !seen.insert(key).second; });
}

}  // namespace

// This is ceiling division: 0 gives 0, 5 gives 1 and 6 gives 2.
std::size_t displacement_pair_count(std::size_t n) { return (n + kKeysPerPair - 1) / kKeysPerPair; }

Result<PerfectHash> find_perfect_hash(std::span<const std::string> keys) {
  // An empty key set returns a default index with hash key 0 and no pairs, which avoids a modulo
  // by a pair count of zero.
  if (keys.empty()) return PerfectHash{};
  // Two equal keys hash identically under every hash key, so no attempt could ever place them
  // both.
  if (has_duplicates(keys)) return fail("the key set holds a key twice");
  std::uint64_t state = kHashKeySeed;
  // `state` advances across attempts, so each attempt tries the next key of the same fixed
  // sequence.
  for (int attempt = 0; attempt < kMaxHashKeyAttempts; ++attempt) {
    const std::uint64_t hash_key = next_hash_key(state);
    Result<std::vector<KeyHashes>> hashes = hash_all(keys, hash_key);
    if (!hashes) return fail(hashes.error());
    if (std::optional<PerfectHash> found = place_buckets(*hashes, hash_key)) return *found;
  }
  return fail("no perfect hash found for the key set");
}

}  // namespace orvane
