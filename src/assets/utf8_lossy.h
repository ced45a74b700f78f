// Byte strings read as UTF-8 text, with every ill-formed sequence replaced by
// U+FFFD, one replacement per maximal ill-formed subpart.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

std::string utf8_lossy(std::string_view bytes);

}  // namespace orvane
