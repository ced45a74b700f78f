// UTF-8 text as the core reads it: in Unicode code points, telling
// well-formed sequences from ill-formed ones (overlong forms, surrogates,
// code points past U+10FFFF, cut-off sequences). Every check here walks the
// text with one decoder, which follows Unicode's practice of one maximal
// ill-formed subpart at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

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

// `bytes` read as UTF-8 text, with every maximal ill-formed subpart replaced
// by one U+FFFD. Never fails.
std::string utf8_lossy(std::string_view bytes);

// Whether `text` holds a C1 control, U+0080 to U+009F: in UTF-8 the pairs
// C2 80 to C2 9F, and a C2 byte is never a continuation byte.
bool has_c1_control(std::string_view text);

// Whether `text` holds a control character: C0 (U+0000 to U+001F), DEL or C1.
// A name or path holding one is refused before the system sees it.
bool has_control_character(std::string_view text);

}  // namespace orvane
