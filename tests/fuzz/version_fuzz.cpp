// The version texts the program reads from outside: the update server's
// release versions, compared against the running one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/semantic_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = orvane::parse_semantic_version(text);
  if (parsed) {
    (void)orvane::compare_precedence(*parsed, *parsed);
  }
  return 0;
}
