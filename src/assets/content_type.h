// The content type of a served asset, decided from the request path (not the
// key that was finally found) and the body's leading bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kSvgType = "image/svg+xml";
inline constexpr std::string_view kPngType = "image/png";
inline constexpr std::string_view kWebmType = "video/webm";
inline constexpr std::string_view kHtmlType = "text/html";
inline constexpr std::string_view kCssType = "text/css";
inline constexpr std::string_view kJavaScriptType = "text/javascript";
inline constexpr std::string_view kTrueTypeFontType = "font/ttf";
inline constexpr std::string_view kOctetStreamType = "application/octet-stream";

// In order: a path ending in ".svg"; then a PNG signature, a WebM EBML header
// or HTML markup at the start of the body; then the path's extension ("css",
// "html", "js", "svg", "ttf"; any other gives text/html; none gives
// application/octet-stream).
std::string_view content_type_for(std::string_view request_path,
                                  std::span<const std::uint8_t> body);

}  // namespace orvane
