// Answers the web view's requests for pages of the program's own asset
// origin: finds the asset (falling back to the main page), types it, and for
// a page attaches the content security policy widened by its hash sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_provider.h"

namespace orvane {

inline constexpr std::string_view kContentTypeHeader = "Content-Type";
inline constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";
inline constexpr std::string_view kPolicyHeader = "Content-Security-Policy";

struct ServedAsset {
  int status = 0;
  std::string content_type;
  // Every header of the answer, Content-Type included, in the order sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// The answer for `request_path` (the path below the asset origin, as given
// by request_path_from_address). `csp` is the configured policy (empty for
// none); `origin` is the web view's own origin, sent back as the allowed
// origin. Status 200 with the asset, or 500 with "asset not found: " + the
// normalised request path when not even the main page is there.
ServedAsset serve(const AssetProvider& provider, std::string_view request_path,
                  std::string_view csp, std::string_view origin);

}  // namespace orvane
