/*
 * Derives scrypt keys through OpenSSL with the cost, block size, parallelism and key length fixed
 * in the header, compares a stored key with a fresh one in constant time, and wraps hexadecimal
 * random text in a Result.
 */
#include "auth/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <optional>
#include <utility>
#include <vector>

#include "text/hex.h"

namespace orvane {
namespace {

// Enough for 128 * r * N bytes of working memory with room to spare.
constexpr std::uint64_t kScryptMemoryLimit = 64 * 1024 * 1024;
// The error text used when random_hex_text yields nothing.
constexpr const char* kNoRandomText = "The system's random source is not available.";

// The text of the newest OpenSSL error, emptying its queue.
std::string key_derivation_error_text() {
  unsigned long code = ERR_get_error();
  // Clearing the rest of the queue keeps stale entries from being reported with a later failure.
  ERR_clear_error();
  // Code 0 means the queue held no error, so a fixed text stands in.
  if (code == 0) return "scrypt key derivation failed";
  std::array<char, 256> buffer{};
  ERR_error_string_n(code, buffer.data(), buffer.size());
  return buffer.data();
}

}  // namespace

Result<PasswordKey> hash_password(std::string_view password, std::string_view salt_text) {
  PasswordKey key{};
  // The salt is the hexadecimal text's own bytes, never decoded back into binary.
  const int done = EVP_PBE_scrypt(password.data(), password.size(),
                                  reinterpret_cast<const unsigned char*>(salt_text.data()),
                                  salt_text.size(), kScryptCost, kScryptBlockSize,
                                  kScryptParallelism, kScryptMemoryLimit, key.data(), key.size());
  // EVP_PBE_scrypt returns 1 only on success.
  if (done != 1) return fail(key_derivation_error_text());
  return key;
}

bool matches_key(std::span<const std::uint8_t> stored, const PasswordKey& key) {
  if (stored.size() != key.size()) return false;
  return CRYPTO_memcmp(stored.data(), key.data(), key.size()) == 0;
}

Result<std::string> random_hex(std::size_t byte_count) {
  std::optional<std::string> text = random_hex_text(byte_count);
  if (!text) return fail(kNoRandomText);
  return std::move(*text);
}

}  // namespace orvane
