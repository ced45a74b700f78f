// UTF-8 text as the core measures it: in Unicode code points, refusing byte
// sequences that are not well-formed UTF-8 (overlong forms, surrogates, code
// points past U+10FFFF, cut-off sequences).
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

// The length in bytes of the well-formed sequence that starts at `at`
// (1 to 4), or 0 when the bytes there are not well-formed UTF-8.
// Requires at < text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// Whether `text` is well-formed UTF-8 of at most `limit` code points. Reads
// no further than the code point after the limit, so a huge text costs no
// more than a short one.
bool fits_code_point_limit(std::string_view text, std::size_t limit);

}  // namespace orvane
