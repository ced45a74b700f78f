/*
 * Computes where a key sits in a perfect-hash index: siphash13_128 hashes the key with OpenSSL's
 * SipHash MAC, key_hashes splits the 128-bit result into three 32-bit numbers, and index_slot uses
 * one to pick a displacement pair and the other two, through displaced_slot, to pick the slot. The
 * MAC algorithm is fetched once per process and shared, while each hash makes and frees its own
 * context.
 */
#include "assets/asset_index.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <memory>

namespace orvane {
namespace {

constexpr std::size_t kSipHashKeySize = 16;
constexpr std::size_t kSipHashOutputSize = 16;
// One compression round and three finalisation rounds make this SipHash-1-3, which the build-time
// generator must match for slots to agree.
constexpr unsigned int kCompressionRounds = 1;
constexpr unsigned int kFinalizationRounds = 3;

struct MacDeleter {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextDeleter {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

// Fetching the algorithm is costly; it is fetched once and shared read-only.
EVP_MAC* siphash_algorithm() {
  // A function-local static is built once, even with several threads; if the fetch yields null,
  // that null is kept and every later hash fails.
  static const std::unique_ptr<EVP_MAC, MacDeleter> algorithm(
      EVP_MAC_fetch(nullptr, "SIPHASH", nullptr));
  return algorithm.get();
}

void store_le64(std::uint64_t value, std::uint8_t* out) {
  // Least significant byte first, so 0x0102 is stored as 02 then 01.
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t load_le64(const std::uint8_t* in) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{in[i]} << (8 * i);
  return value;
}

}  // namespace

Result<SipHash128> siphash13_128(std::uint64_t hash_key, std::string_view bytes) {
  EVP_MAC* algorithm = siphash_algorithm();
  if (algorithm == nullptr) return fail("SipHash is not available");
  const std::unique_ptr<EVP_MAC_CTX, MacContextDeleter> context(EVP_MAC_CTX_new(algorithm));
  if (!context) return fail("SipHash context could not be created");

  std::array<std::uint8_t, kSipHashKeySize> key{};
  store_le64(0, key.data());
  store_le64(hash_key, key.data() + 8);

  std::size_t output_size = kSipHashOutputSize;
  unsigned int c_rounds = kCompressionRounds;
  unsigned int d_rounds = kFinalizationRounds;
  const std::array<OSSL_PARAM, 4> params = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &output_size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
      OSSL_PARAM_construct_end(),
  };

  std::array<std::uint8_t, kSipHashOutputSize> output{};
  std::size_t written = 0;
  // Any failing step, or an output of other than 16 bytes, yields the failure text rather than a
  // partial hash.
  if (EVP_MAC_init(context.get(), key.data(), key.size(), params.data()) != 1 ||
      EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size()) != 1 ||
      EVP_MAC_final(context.get(), output.data(), &written, output.size()) != 1 ||
      written != kSipHashOutputSize) {
    return fail("SipHash could not be computed");
  }
  return SipHash128{load_le64(output.data()), load_le64(output.data() + 8)};
}

KeyHashes key_hashes(const SipHash128& hash) {
  return KeyHashes{static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
                   static_cast<std::uint32_t>(hash.h2)};
}

std::size_t displaced_slot(const KeyHashes& hashes, DisplacementPair pair, std::size_t n) {
  // For example d1=3, d2=5, f1=10, f2=7 and n=4 give 5+30+7=42, and slot 42 % 4 = 2.
  const std::uint32_t mixed = pair.d2 + hashes.f1 * pair.d1 + hashes.f2;
  return mixed % n;
}

std::optional<std::size_t> index_slot(const IndexView& index, std::size_t n, std::string_view key) {
  // A zero n would leave the modulo undefined and an empty pair list leaves nothing to pick, so
  // both answer nothing; a failed hash also answers nothing, which find_entry reads as not found.
  if (n == 0 || index.pairs.empty()) return std::nullopt;
  const Result<SipHash128> hash = siphash13_128(index.hash_key, key);
  if (!hash) return std::nullopt;
  const KeyHashes hashes = key_hashes(*hash);
  return displaced_slot(hashes, index.pairs[hashes.g % index.pairs.size()], n);
}

}  // namespace orvane
