// The version texts the program reads from outside: the update server's
// release versions, compared against the running one. Input: one version,
// or two on separate lines whose order must read the same both ways round.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/semantic_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  const auto first = orvane::parse_semantic_version(text.substr(0, line_end));
  if (!first) return 0;
  if (orvane::compare_precedence(*first, *first) != 0) std::abort();
  if (line_end == std::string_view::npos) return 0;
  const auto second = orvane::parse_semantic_version(text.substr(line_end + 1));
  if (!second) return 0;
  const std::strong_ordering forwards = orvane::compare_precedence(*first, *second);
  const std::strong_ordering backwards = orvane::compare_precedence(*second, *first);
  if (forwards != (0 <=> backwards)) std::abort();
  return 0;
}
