// The page the browser shows after Google sends it back to the program, and
// the headers every answer of the loopback listener carries.
//
// The page is self-contained: one inline style sheet and the logo as a data
// address, no script, nothing loaded from elsewhere. It never holds user
// data, the code or the state.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace orvane {

inline constexpr std::string_view kCallbackContentType = "text/html; charset=utf-8";
inline constexpr std::string_view kCallbackPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; "
    "frame-ancestors 'none'";

// Name and value of each header, Content-Type first.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kCallbackHeaders = {{
    {"Content-Type", kCallbackContentType},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy", kCallbackPagePolicy},
}};

// "data:image/png;base64," and the standard base64 of the page's logo.
const std::string& callback_logo_data_address();

// The page as UTF-8 with CR LF line ends: the success page ("Welcome back.")
// or the failure page ("Let’s try that again.").
std::string render_callback_page(bool success);

}  // namespace orvane
