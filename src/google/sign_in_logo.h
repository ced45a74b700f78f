// The logo the sign-in result page shows, a PNG compiled into the program
// from sign_in_logo.png by embed_logo.cmake.
#pragma once

#include <string_view>

namespace orvane {

// The PNG file's bytes.
std::string_view sign_in_logo_png();

}  // namespace orvane
