/*
 * Decodes percent escapes into raw bytes and encodes a chosen set of bytes as escapes. In form
 * mode the decoder also turns "+" into a space, and the encoder turns a space into "+".
 */
#include "text/percent_coding.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/hex.h"

namespace orvane {
namespace {

constexpr std::string_view kUpperDigits = "0123456789ABCDEF";

// The byte of the escape that starts at `at`, if "%" and two hexadecimal
// digits start there.
std::optional<char> escaped_byte_at(std::string_view text, std::size_t at) {
  // Two characters must follow the "%", so at + 2 has to be a valid index; a "%4" at the end of
  // the text stays literal.
  if (text[at] != '%' || at + 2 >= text.size()) return std::nullopt;
  const std::optional<std::uint8_t> high = hex_digit_value(text[at + 1]);
  const std::optional<std::uint8_t> low = high ? hex_digit_value(text[at + 2]) : std::nullopt;
  if (!low) return std::nullopt;
  return static_cast<char>(*high << 4 | *low);
}

}  // namespace

std::string percent_decode(std::string_view text, PercentForm form) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::optional<char> byte = escaped_byte_at(text, at)) {
      bytes.push_back(*byte);
      // Skips the two digits, and the loop's increment then moves past the escape, so "%41b"
      // yields "Ab".
      at += 2;
    } else {
      // A "+" that comes from a decoded "%2B" never reaches this branch, so it stays a plus sign
      // even in form mode.
      bytes.push_back(form == PercentForm::kForm && text[at] == '+' ? ' ' : text[at]);
    }
  }
  return bytes;
}

std::string percent_encode(std::string_view text, const EscapedBytes& escaped, PercentForm form) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (form == PercentForm::kForm && c == ' ') {
      out.push_back('+');
    } else if (escaped.test(byte)) {
      out.push_back('%');
      out.push_back(kUpperDigits[byte >> 4]);
      out.push_back(kUpperDigits[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace orvane
