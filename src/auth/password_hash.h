// Password hashing for owner accounts: scrypt (N = 16384, r = 8, p = 1,
// 64-byte key) over the password's UTF-8 bytes, with the salt's stored
// hexadecimal TEXT as the salt input. Stored accounts depend on exactly
// this, so none of it may change.
//
// One hash takes tens of milliseconds and 16 MiB on purpose: call it from a
// worker thread, never from the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

inline constexpr std::uint64_t kScryptCost = 16384;  // N = 2^14
inline constexpr std::uint64_t kScryptBlockSize = 8;
inline constexpr std::uint64_t kScryptParallelism = 1;
inline constexpr std::size_t kPasswordKeyBytes = 64;
inline constexpr std::size_t kSaltBytes = 16;

using PasswordKey = std::array<std::uint8_t, kPasswordKeyBytes>;

// The scrypt key of `password` with `salt_text` as the salt bytes; the key
// derivation's own error text when it fails.
Result<PasswordKey> hash_password(std::string_view password, std::string_view salt_text);

// True only when `stored` is exactly as long as `key` and equal to it. Looks
// at every byte whatever the position of the first difference.
bool matches_key(std::span<const std::uint8_t> stored, const PasswordKey& key);

// `byte_count` bytes from the system's random source as lower-case
// hexadecimal digits.
Result<std::string> random_hex(std::size_t byte_count);

}  // namespace orvane
