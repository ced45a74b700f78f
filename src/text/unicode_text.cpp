/*
 * Reads UTF-8 text one character at a time through the shared decoder and classifies code points
 * with ICU. Each function either builds a new string from the characters or counts them;
 * printable_text also replaces each terminal escape sequence with a single space.
 */
#include "text/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "text/utf8_text.h"

namespace orvane {
namespace {

// One character of UTF-8 text as the one decoder reads it, with where its
// bytes begin and end.
struct Character {
  std::size_t begin;
  std::size_t end;
  char32_t code_point;
};

bool is_white_space(char32_t code_point) {
  return u_isUWhiteSpace(static_cast<UChar32>(code_point));
}

// Cc, Cf, Zl and Zp: what breaks a line or changes how it shows without being
// seen itself.
bool is_unseen_in_a_line(char32_t code_point) {
  // Checks the general category, so line and paragraph separators count here along with controls
  // and format characters such as U+200B.
  const std::int8_t type = u_charType(static_cast<UChar32>(code_point));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
         type == U_PARAGRAPH_SEPARATOR;
}

constexpr char kEscape = '\x1b';

bool is_byte_in(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// Where the escape sequence whose ESC is at `at` ends (see printable_text).
std::size_t escape_sequence_end(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  if (end >= text.size()) return end;
  // A control sequence is parameter bytes, then intermediate bytes, then one final byte, so
  // "\x1b[31m" ends after the "m". Without a final byte, the sequence ends where the intermediates
  // stop.
  if (text[end] == '[') {
    ++end;
    while (is_byte_in(text, end, 0x30, 0x3F)) ++end;
    while (is_byte_in(text, end, 0x20, 0x2F)) ++end;
    if (is_byte_in(text, end, 0x40, 0x7E)) ++end;
    return end;
  }
  // Any other byte after ESC is not consumed: only the ESC is dropped, and that byte is read as
  // text.
  if (text[end] != ']') return end;
  // An operating system command runs to BEL or to ESC "\"; without either, it takes the rest of
  // the text.
  for (++end; end < text.size(); ++end) {
    if (text[end] == '\a') return end + 1;
    if (text[end] == kEscape && end + 1 < text.size() && text[end + 1] == '\\') return end + 2;
  }
  return end;
}

template <class Visit>
void for_each_character(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = read_utf8_character(text, at);
    visit(Character{at, at + character.length, character.code_point});
    at += character.length;
  }
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == kEscape) {
      shown += ' ';
      at = escape_sequence_end(text, at);
      continue;
    }
    const Utf8Character character = read_utf8_character(text, at);
    if (!character.well_formed) {
      shown += "\uFFFD";
    } else if (is_unseen_in_a_line(character.code_point)) {
      shown += ' ';
    } else {
      shown += text.substr(at, character.length);
    }
    at += character.length;
  }
  return shown;
}

std::string trim_white_space(std::string_view text) {
  std::size_t first_kept = text.size();
  std::size_t end_kept = 0;
  for_each_character(text, [&](const Character& character) {
    if (is_white_space(character.code_point)) return;
    // first_kept still equal to text.size() means nothing has been kept yet, because every
    // character begins before the end of the text.
    if (first_kept == text.size()) first_kept = character.begin;
    end_kept = character.end;
  });
  // Empty or all-white text leaves first_kept at the size and end_kept at 0, so the result is
  // empty; trailing white space never moves end_kept.
  if (first_kept >= end_kept) return {};
  return std::string(text.substr(first_kept, end_kept - first_kept));
}

bool has_white_space(std::string_view text) {
  bool found = false;
  for_each_character(text, [&](const Character& character) {
    found = found || is_white_space(character.code_point);
  });
  return found;
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString unicode;
  for_each_character(text, [&](const Character& character) {
    unicode.append(static_cast<UChar32>(character.code_point));
  });
  std::string lowered;
  // Full lower-casing under the root locale may change the length, because one code point can
  // lower to several.
  unicode.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return lowered;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for_each_character(text, [&](const Character& character) {
    // Code points above U+FFFF need a surrogate pair, so U+1F600 counts as 2.
    units += character.code_point > 0xFFFF ? 2 : 1;
  });
  return units;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for_each_character(text, [&](const Character&) { ++count; });
  return count;
}

}  // namespace orvane
