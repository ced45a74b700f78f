// Unicode measures and edits of UTF-8 text that the account rules and the
// portal's requests rely on: trimming and finding white space by the Unicode
// White_Space property, full lower-casing, and lengths in UTF-16 code units
// or scalar values; and text from another program made printable.
//
// The text is read by the one UTF-8 decoder (utf8_text.h). Ill-formed UTF-8
// never makes these fail: each ill-formed character (one maximal ill-formed
// subpart) is read as U+FFFD, so it counts as one character that is not
// white space, trimming keeps its bytes, and lower-casing writes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// `text` without White_Space characters at either end; inner ones stay.
std::string trim_white_space(std::string_view text);

// True when any character of `text` has the White_Space property.
bool has_white_space(std::string_view text);

// Full Unicode lower-casing, the same in every locale.
std::string to_lower_full(std::string_view text);

// Length in UTF-16 code units: a character outside the Basic Multilingual
// Plane counts two.
std::size_t utf16_length(std::string_view text);

// Number of Unicode scalar values (characters, not bytes).
std::size_t scalar_count(std::string_view text);

// `text` as a line may show it, whatever another program wrote: each
// terminal escape sequence, each control or format character (general
// categories Cc and Cf: C0, DEL, C1, direction marks, zero-width characters,
// the byte-order mark) and each line or paragraph separator (Zl and Zp:
// U+2028, U+2029) becomes one space, and each ill-formed character
// U+FFFD. An escape sequence goes whole: CSI (ESC "[", parameter bytes 0x30
// to 0x3F, intermediate bytes 0x20 to 0x2F, then a final byte 0x40 to 0x7E)
// and OSC (ESC "]" up to BEL or ESC "\"). One cut off by the end of the
// text runs to its end; a CSI meeting a byte that cannot continue it ends
// before that byte; any other ESC is a control character alone.
std::string printable_text(std::string_view text);

}  // namespace orvane
