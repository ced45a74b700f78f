// UTF-8 text as the core reads it: the one decoder of UTF-8 bytes, and the
// checks built on it. Every reader of UTF-8 in the core (these checks, the
// Unicode measures in unicode_text.h) walks the text with read_utf8_character.
//
// The one rule for ill-formed bytes: a well-formed sequence is read as its
// code point; anything else (an overlong form, a surrogate, a code point past
// U+10FFFF, a cut-off sequence, a stray continuation byte) is read one
// maximal ill-formed subpart at a time, as Unicode recommends for U+FFFD
// substitution: the longest start of a well-formed sequence found there, or
// else one byte. Each subpart is one ill-formed character, read as U+FFFD.
//
// Which reading a rule uses: what is stored, compared or checked against a
// limit refuses ill-formed text (is_valid_utf8, fits_code_point_limit,
// utf8_sequence_length); what is shown or measured reads it as U+FFFD
// (utf8_lossy, the measures in unicode_text.h), so a measure of bytes equals
// the measure of their utf8_lossy text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One character as the decoder reads it at a byte offset.
struct Utf8Character {
  std::size_t length;    // bytes read, 1 to 4
  char32_t code_point;   // kReplacementCharacter when ill-formed
  bool well_formed;
};

// The character that starts at `at`: a well-formed sequence, or one maximal
// ill-formed subpart. Reads at most four bytes, however long the text.
// Requires at < text.size().
Utf8Character read_utf8_character(std::string_view text, std::size_t at);

// The length in bytes of the well-formed sequence that starts at `at`
// (1 to 4), or 0 when the bytes there are not well-formed UTF-8.
// Requires at < text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// Whether all of `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Whether `text` is well-formed UTF-8 of at most `limit` code points. Reads
// no further than the code point after the limit, so a huge text costs no
// more than a short one.
bool fits_code_point_limit(std::string_view text, std::size_t limit);

// `bytes` read as UTF-8 text, with every ill-formed character (one maximal
// ill-formed subpart) replaced by one U+FFFD. Never fails.
std::string utf8_lossy(std::string_view bytes);

// Whether `text` holds a C1 control, U+0080 to U+009F: in UTF-8 the pairs
// C2 80 to C2 9F, and a C2 byte is never a continuation byte.
bool has_c1_control(std::string_view text);

// Whether `text` holds a control character: C0 (U+0000 to U+001F), DEL or C1.
// A name or path holding one is refused before the system sees it.
bool has_control_character(std::string_view text);

}  // namespace orvane
