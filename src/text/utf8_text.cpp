/*
 * Decodes UTF-8 one character at a time through ICU's U8_NEXT and builds the checks and the lossy
 * copy on that one reader. utf8_sequence_length narrows read_utf8_character to well-formed
 * lengths, which is_valid_utf8 and fits_code_point_limit walk. utf8_lossy copies well-formed
 * sequences and writes U+FFFD for each ill-formed subpart. The control checks look at raw bytes
 * without decoding.
 */
#include "text/utf8_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace orvane {
namespace {

// The bytes written in place of each ill-formed character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_ascii(char byte) { return static_cast<unsigned char>(byte) < 0x80u; }

}  // namespace

Utf8Character read_utf8_character(std::string_view text, std::size_t at) {
  constexpr std::size_t kLongestSequence = 4;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
  // A window of one sequence keeps the decoder's 32-bit offsets in range
  // whatever the length of the text. ICU's U8_NEXT reads one maximal
  // ill-formed subpart at a time, which the table tests hold it to.
  const auto window = static_cast<std::int32_t>(std::min(kLongestSequence, text.size() - at));
  std::int32_t next = 0;
  UChar32 code_point = 0;
  U8_NEXT(bytes, next, window, code_point);
  // U8_NEXT gives a negative code point for an ill-formed subpart but still moves `next` past it,
  // so the length is at least one either way.
  const bool well_formed = code_point >= 0;
  return {static_cast<std::size_t>(next),
          well_formed ? static_cast<char32_t>(code_point) : kReplacementCharacter, well_formed};
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const Utf8Character character = read_utf8_character(text, at);
  return character.well_formed ? character.length : 0;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_ascii(text[at])) {
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool fits_code_point_limit(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  // `count` is the characters already read, so reaching the limit with bytes left means one too
  // many: with limit 2, "abc" fails at the third, while "ab" leaves the loop and passes.
  for (std::size_t count = 0; at < text.size(); ++count) {
    if (count == limit) return false;
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Utf8Character character = read_utf8_character(bytes, at);
    if (character.well_formed) {
      text.append(bytes.substr(at, character.length));
    } else {
      text.append(kReplacement);
    }
    // Both branches advance by the subpart's length, so each subpart becomes one U+FFFD.
    at += character.length;
  }
  return text;
}

bool has_c1_control(std::string_view text) {
  // Stops one byte short of the end, because a C1 control needs a byte after C2.
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (static_cast<unsigned char>(text[at]) == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
  }
  return false;
}

bool has_control_character(std::string_view text) {
  const bool c0_or_del = std::ranges::any_of(text, [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
  });
  return c0_or_del || has_c1_control(text);
}

}  // namespace orvane
