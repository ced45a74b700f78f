// The per-run secret that every /__host/ request must carry.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

inline constexpr std::string_view kHostTokenHeader = "X-Host-Token";

// 32 random bytes from the system's cryptographic generator, as 64 lower-case
// hex digits.
Result<std::string> make_host_token();

// Whether `presented` is `expected`, compared in constant time.
bool host_token_matches(std::string_view expected, std::string_view presented);

}  // namespace orvane
