// From a web view's request to the asset keys worth trying.
//
// A request address is cut to its path below the asset origin; that path is
// normalised into the request path; the request path yields four candidate
// keys, tried in order. ".." segments are kept as they are, so a path that
// climbs out of the pages folder simply names no asset.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orvane {

// The path of `address` below `asset_origin` (such as "app://localhost"),
// with everything from the first "?" or "#" dropped. An address outside the
// origin gives the empty path.
std::string request_path_from_address(std::string_view address, std::string_view asset_origin);

// Drops one trailing "/", decodes percent escapes (ill-formed UTF-8 becomes
// U+FFFD), turns the empty path into "index.html" and drops one leading "/".
std::string normalize_request_path(std::string_view path);

// "/" followed by the path's segments joined by "/". Both "/" and "\"
// separate segments; empty and "." segments are dropped.
std::string asset_key_of(std::string_view path);

// The keys of: the request path, + ".html", + "/index.html", and "index.html".
std::array<std::string, 4> candidate_keys(std::string_view request_path);

}  // namespace orvane
