// Which addresses the program hands to the system's web browser.
#pragma once

#include <string_view>

#include "base/result.h"

namespace orvane {

// Succeeds for an absolute http or https address with a host and no spaces
// or control characters; anything else (file:, javascript:, a bare word, a
// text that a browser could read as an option) answers an error text.
Status check_browser_address(std::string_view url);

}  // namespace orvane
