// The base64 forms of RFC 4648 the program reads and writes: the standard
// alphabet with padding (data addresses, minisign keys and signatures) and
// the URL alphabet without padding (PKCE values and the anti-forgery state).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Section 4: A-Z a-z 0-9 + /, padded with "=" to a multiple of four.
std::string base64_standard(std::string_view bytes);

// Section 5: "-" and "_" in place of "+" and "/", no padding.
std::string base64url_unpadded(std::string_view bytes);

// The bytes of strict section 4 text (padding required, no white space);
// nothing when `text` is not that.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace orvane
