/*
 * Converts between bytes and lower-case hexadecimal text, reads single hexadecimal digits, and
 * turns bytes from OpenSSL's random generator into hexadecimal text.
 */
#include "text/hex.h"

#include <openssl/err.h>
#include <openssl/rand.h>

namespace orvane {
namespace {

// Indexed only by four-bit values, so every lookup stays in range.
constexpr std::string_view kDigits = "0123456789abcdef";

}  // namespace

std::optional<std::uint8_t> hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
  return std::nullopt;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high four bits give the first digit, so 0xA7 becomes "a" then "7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  // Each byte needs exactly two digits, so an odd length cannot be decoded.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const std::optional<std::uint8_t> high = hex_digit_value(text[at]);
    const std::optional<std::uint8_t> low = hex_digit_value(text[at + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
  }
  return bytes;
}

std::optional<std::string> random_hex_text(std::size_t byte_count) {
  std::vector<std::uint8_t> bytes(byte_count);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // Clears OpenSSL's error queue for this thread, so the failure is not left behind for a later
    // caller that checks for errors.
    ERR_clear_error();
    return std::nullopt;
  }
  return to_hex(bytes);
}

}  // namespace orvane
