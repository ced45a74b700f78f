#include "storage/utf8_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  constexpr std::size_t kLongestSequence = 4;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
  // A window of one sequence keeps the decoder's 32-bit offsets in range
  // whatever the length of the text.
  const auto window = static_cast<std::int32_t>(std::min(kLongestSequence, text.size() - at));
  std::int32_t next = 0;
  UChar32 code_point = 0;
  U8_NEXT(bytes, next, window, code_point);
  return code_point < 0 ? 0 : static_cast<std::size_t>(next);
}

bool fits_code_point_limit(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size(); ++count) {
    if (count == limit) return false;
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace orvane
