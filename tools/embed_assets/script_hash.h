// The content-security-policy hash source of a script: "'sha256-" + the
// standard base64 (with padding) of the SHA-256 digest + "'", 53 characters.
// The digest is taken over the text with every CR LF read as LF, so a script
// hashes the same whichever line ends it was saved with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

inline constexpr std::size_t kHashSourceLength = 53;

Result<std::string> script_hash_source(std::string_view script_text);

}  // namespace orvane
