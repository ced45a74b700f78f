// The two base64 forms of RFC 4648 that Google sign-in writes: the standard
// alphabet with padding (data addresses) and the URL alphabet without
// padding (PKCE values and the anti-forgery state).
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Section 4: A-Z a-z 0-9 + /, padded with "=" to a multiple of four.
std::string base64_standard(std::string_view bytes);

// Section 5: "-" and "_" in place of "+" and "/", no padding.
std::string base64url_unpadded(std::string_view bytes);

}  // namespace orvane
