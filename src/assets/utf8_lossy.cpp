#include "assets/utf8_lossy.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace orvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The number of bytes a sequence led by `lead` has, or 0 for a byte that
// cannot lead one.
std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The allowed range of the byte after `lead`; the first continuation byte is
// narrowed to rule out overlong forms, surrogates and code points past U+10FFFF.
bool valid_second_byte(std::uint8_t lead, std::uint8_t byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

bool is_continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// How many bytes from `at` form a well-formed sequence (returned as
// {length, true}) or the maximal ill-formed subpart to replace ({length, false}).
std::pair<std::size_t, bool> next_sequence(std::string_view bytes, std::size_t at) {
  const auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte_at(at);
  const std::size_t length = sequence_length(lead);
  if (length == 0) return {1, false};
  std::size_t taken = 1;
  while (taken < length) {
    if (at + taken >= bytes.size()) return {taken, false};
    const std::uint8_t byte = byte_at(at + taken);
    const bool fits = taken == 1 ? valid_second_byte(lead, byte) : is_continuation(byte);
    if (!fits) return {taken, false};
    ++taken;
  }
  return {length, true};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto [length, well_formed] = next_sequence(bytes, at);
    if (well_formed) {
      text.append(bytes.substr(at, length));
    } else {
      text.append(kReplacement);
    }
    at += length;
  }
  return text;
}

}  // namespace orvane
