/*
 * Checks the keyed lookup over asset tables. A SipHash transcription local to this file is first
 * proven against published vectors and then used to judge siphash13_128. Further tests cover how a
 * 128-bit hash splits into three 32-bit values and how slots are computed. The rest test the
 * perfect hash that find_perfect_hash builds over generated and fixture key sets, placing each
 * entry at its key's slot and asking find_entry and index_slot for present and absent keys. The
 * fixture tests share one set, built from the fixture folder once for the whole suite and released
 * after it.
 */
#include "assets/asset_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "perfect_hash.h"

namespace orvane {
namespace {

// A direct transcription of the SipHash reference algorithm with c
// compression and d finalization rounds and 128-bit output, independent of
// the library the program uses.
struct ReferenceSipHash {
  // The four words of SipHash state; hash seeds them from the key, and every round mixes all four.
  std::uint64_t v0, v1, v2, v3;

  // Every call passes a count between 13 and 32, so the right shift by 64 - b stays inside 0..63.
  static std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

  void rounds(int count) {
    for (int i = 0; i < count; ++i) round();
  }

  // Reads n bytes, at most 8, as a little-endian word: bytes {0x01, 0x02} give 0x0201. An n of 0
  // gives 0, which the final word uses when the length is a multiple of 8.
  static std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{p[i]} << (8 * i);
    return value;
  }

  static std::array<std::uint8_t, 16> hash(std::array<std::uint8_t, 16> key,
                                           std::string_view message, int c, int d) {
    // The 16-byte key splits into two little-endian words: k0 from bytes 0..7 and k1 from bytes
    // 8..15.
    const std::uint64_t k0 = load_le(key.data(), 8);
    const std::uint64_t k1 = load_le(key.data() + 8, 8);
    ReferenceSipHash s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
                       k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    // The 128-bit output variant flips v1 here, then flips v2 with 0xee before the first
    // finalization and v1 with 0xdd before the second.
    s.v1 ^= 0xee;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    // Only whole 8-byte blocks go through the loop. For length 15, full is 8, so one block is
    // absorbed and 7 bytes remain.
    const std::size_t full = message.size() / 8 * 8;
    for (std::size_t at = 0; at < full; at += 8) {
      const std::uint64_t m = load_le(bytes + at, 8);
      s.v3 ^= m;
      s.rounds(c);
      s.v0 ^= m;
    }
    // The last word carries the length's low byte in its top byte, with the 0 to 7 leftover bytes
    // below it. For length 15 that is 15 << 56 over the bytes 08..0e.
    const std::uint64_t last =
        (std::uint64_t{message.size()} << 56) | load_le(bytes + full, message.size() - full);
    s.v3 ^= last;
    s.rounds(c);
    s.v0 ^= last;
    s.v2 ^= 0xee;
    s.rounds(d);
    // Each half is the xor of all four state words after its finalization rounds, written out
    // little-endian as bytes 0..7 and 8..15.
    const std::uint64_t first_half = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    s.v1 ^= 0xdd;
    s.rounds(d);
    const std::uint64_t second_half = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < 8; ++i) {
      out[i] = static_cast<std::uint8_t>(first_half >> (8 * i));
      out[8 + i] = static_cast<std::uint8_t>(second_half >> (8 * i));
    }
    return out;
  }
};

std::array<std::uint8_t, 16> counting_key() {
  std::array<std::uint8_t, 16> key{};
  std::iota(key.begin(), key.end(), std::uint8_t{0});
  return key;
}

std::string counting_message(std::size_t length) {
  std::string message(length, '\0');
  for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<char>(i);
  return message;
}

// Two lowercase digits per byte, high nibble first, so 0xa3 becomes a3, matching the vector
// strings.
std::string hex(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

// The published SipHash-2-4-128 vectors (key 00..0f, message 00..len-1)
// prove the reference transcription before it judges the library wiring.
TEST(ReferenceSipHashTest, ReproducesPublishedSipHash24Vectors) {
  const struct {
    std::size_t length;
    const char* digest;
  } kVectors[] = {
      {0, "a3817f04ba25a8e66df67214c7550293"},
      {1, "da87c1d86b99af44347659119b22fc45"},
      {15, "5493e99933b0a8117e08ec0f97cfc3d9"},
  };
  // Lengths 0, 1 and 15 cover an empty message, a lone tail byte, and a full block plus a
  // seven-byte tail.
  for (const auto& vector : kVectors) {
    EXPECT_EQ(hex(ReferenceSipHash::hash(counting_key(), counting_message(vector.length), 2, 4)),
              vector.digest)
        << "message length " << vector.length;
  }
}

TEST(SipHashTest, MatchesReferenceSipHash13WithKeyZeroThenHashKey) {
  const std::uint64_t kHashKeys[] = {0, 1, 0x0123456789abcdefULL, ~std::uint64_t{0}};
  for (const std::uint64_t hash_key : kHashKeys) {
    std::array<std::uint8_t, 16> key{};
    // The library takes one 64-bit key. The reference gets it as 16 bytes whose first eight are
    // zero and whose last eight hold hash_key little-endian, so k0 is 0 and k1 is hash_key.
    for (std::size_t i = 0; i < 8; ++i) key[8 + i] = static_cast<std::uint8_t>(hash_key >> (8 * i));
    // Lengths around the 8-byte block boundaries.
    for (std::size_t length = 0; length <= 24; ++length) {
      const std::string message = counting_message(length);
      const Result<SipHash128> hash = siphash13_128(hash_key, message);
      ASSERT_TRUE(hash.has_value()) << hash.error().text();
      const std::array<std::uint8_t, 16> expected = ReferenceSipHash::hash(key, message, 1, 3);
      EXPECT_EQ(hash->h1, ReferenceSipHash::load_le(expected.data(), 8))
          << "hash key " << hash_key << ", length " << length;
      EXPECT_EQ(hash->h2, ReferenceSipHash::load_le(expected.data() + 8, 8))
          << "hash key " << hash_key << ", length " << length;
    }
  }
}

TEST(SipHashTest, KeyHashesSplitTheHalves) {
  // With these values, g is the high 32 bits of h1, f1 its low 32 bits, and f2 the low 32 bits of
  // h2; the high half of h2 is not checked.
  const KeyHashes hashes = key_hashes(SipHash128{0x1111111122222222ULL, 0x3333333344444444ULL});
  EXPECT_EQ(hashes.g, 0x11111111u);
  EXPECT_EQ(hashes.f1, 0x22222222u);
  EXPECT_EQ(hashes.f2, 0x44444444u);
}

TEST(SipHashTest, SlotArithmeticWrapsAt32BitsBeforeTheModulus) {
  const KeyHashes hashes{0, 0x80000000u, 0x80000000u};
  // 1 + 2 * 0x80000000 + 0x80000000 wraps to 0x80000001; a 64-bit sum would give 0x180000001.
  EXPECT_EQ(displaced_slot(hashes, DisplacementPair{2, 1}, 7), std::size_t{0x80000001u % 7});
  EXPECT_NE(displaced_slot(hashes, DisplacementPair{2, 1}, 7), std::size_t{0x180000001ULL % 7});
}

std::vector<std::string> generated_keys(std::size_t count) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back("/generated/asset-" + std::to_string(i) + ".js");
  return keys;
}

struct KeyedEntry {
  std::string_view key;
};

class PerfectHashSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PerfectHashSizeTest, EveryKeyLandsOnItsOwnEntryAndOthersAreAbsent) {
  const std::vector<std::string> keys = generated_keys(GetParam());
  const Result<PerfectHash> hash = find_perfect_hash(keys);
  ASSERT_TRUE(hash.has_value()) << hash.error().text();
  // One displacement pair per five keys, rounded up: 1 key gives 1 pair, 11 give 3, 57 give 12 and
  // 200 give 40.
  EXPECT_EQ(hash->pairs.size(), (keys.size() + 4) / 5);

  std::vector<KeyedEntry> entries(keys.size());
  // Each entry goes to the slot the hash assigned its key, the layout find_entry reads.
  for (std::size_t i = 0; i < keys.size(); ++i) entries[hash->slots[i]].key = keys[i];
  const IndexView index{hash->hash_key, hash->pairs};
  for (const std::string& key : keys) {
    const KeyedEntry* entry = find_entry<KeyedEntry>(index, entries, key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->key, key);
  }
  // These keys are absent but may still land on a used slot, so find_entry must compare the whole
  // stored key. The NUL-suffixed key differs from a real key only by its final byte.
  for (const std::string& outside :
       {std::string("/generated/asset-.js"), std::string("/GENERATED/asset-0.js"), std::string(""),
        keys.front() + std::string(1, '\0')}) {
    EXPECT_EQ(find_entry<KeyedEntry>(index, entries, outside), nullptr) << outside;
  }
}

// Sizes 5 and 6 straddle the five-keys-per-pair step: one pair, then two.
INSTANTIATE_TEST_SUITE_P(SetSizes, PerfectHashSizeTest,
                         ::testing::Values(1, 2, 3, 5, 6, 11, 57, 200));

TEST(PerfectHashTest, IsTheSameForTheSameKeys) {
  const std::vector<std::string> keys = generated_keys(57);
  const Result<PerfectHash> first = find_perfect_hash(keys);
  const Result<PerfectHash> second = find_perfect_hash(keys);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->hash_key, second->hash_key);
  EXPECT_EQ(first->slots, second->slots);
}

// Two equal keys hash alike and cannot get separate slots, so the search fails with this message
// instead of returning a hash.
TEST(PerfectHashTest, RefusesAKeyGivenTwice) {
  const std::vector<std::string> keys = {"/a.js", "/b.js", "/a.js"};
  const Result<PerfectHash> hash = find_perfect_hash(keys);
  ASSERT_FALSE(hash.has_value());
  EXPECT_EQ(hash.error().text(), "the key set holds a key twice");
}

TEST(PerfectHashTest, AnEmptySetFindsNothing) {
  // No keys still yield a hash, with no pairs; find_entry over zero entries must then return null
  // for any key.
  const Result<PerfectHash> hash = find_perfect_hash({});
  ASSERT_TRUE(hash.has_value());
  EXPECT_TRUE(hash->pairs.empty());
  const std::span<const KeyedEntry> no_entries;
  EXPECT_EQ(find_entry(IndexView{hash->hash_key, hash->pairs}, no_entries, "/index.html"), nullptr);
}

class FixtureIndexTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // If building fails, build_set has already recorded a failure and set_ is null, which is why
    // each test asserts against null first.
    set_ = asset_tests::build_set(asset_tests::read_folder(asset_tests::kFixtureFolder));
  }
  static void TearDownTestSuite() { set_.reset(); }
  static inline std::unique_ptr<asset_tests::TestAssetSet> set_;
};

TEST_F(FixtureIndexTest, EveryAssetKeyFindsItsOwnEntry) {
  ASSERT_NE(set_, nullptr);
  const AssetTable& table = set_->tables().assets;
  // 11 assets at five keys per pair give the 3 pairs checked next.
  EXPECT_EQ(table.entries.size(), 11u);
  EXPECT_EQ(table.index.pairs.size(), 3u);
  for (const AssetEntry& entry : table.entries) {
    EXPECT_EQ(find_entry(table.index, table.entries, entry.key), &entry) << entry.key;
  }
}

TEST_F(FixtureIndexTest, AKeyOutsideTheSetLandsOnAnotherEntryAndIsAbsent) {
  ASSERT_NE(set_, nullptr);
  const AssetTable& table = set_->tables().assets;
  for (const std::string_view outside :
       {"/Index.html", "/app.j", "/assets/../index.html", "/", "index.html"}) {
    // index_slot yields a slot even for a key outside the set, so only the key comparison in
    // find_entry separates hits from misses.
    const std::optional<std::size_t> slot = index_slot(table.index, table.entries.size(), outside);
    ASSERT_TRUE(slot.has_value()) << outside;
    EXPECT_NE(table.entries[*slot].key, outside);
    EXPECT_EQ(find_entry(table.index, table.entries, outside), nullptr) << outside;
  }
}

TEST_F(FixtureIndexTest, EveryPageFindsItsOwnEntryInThePageTable) {
  ASSERT_NE(set_, nullptr);
  const PageHashTable& pages = set_->tables().pages;
  ASSERT_EQ(pages.entries.size(), 3u);
  // Three pages make one pair under the same five-keys-per-pair rule.
  EXPECT_EQ(pages.index.pairs.size(), 1u);
  for (const PageHashEntry& page : pages.entries) {
    EXPECT_EQ(find_entry(pages.index, pages.entries, page.key), &page) << page.key;
  }
  EXPECT_EQ(find_entry(pages.index, pages.entries, std::string_view("/app.js")), nullptr);
}

}  // namespace
}  // namespace orvane
