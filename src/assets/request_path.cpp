/*
 * Turns a web view address into a request path, and that path into the asset keys to look up.
 */
#include "assets/request_path.h"

#include <cstddef>
#include "text/percent_coding.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

constexpr std::string_view kMainPage = "index.html";

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string request_path_from_address(std::string_view address, std::string_view asset_origin) {
  address = address.substr(0, address.find_first_of("?#"));
  if (asset_origin.ends_with('/')) asset_origin.remove_suffix(1);
  if (asset_origin.empty() || !address.starts_with(asset_origin)) return {};
  const std::string_view path = address.substr(asset_origin.size());
  if (!path.empty() && !path.starts_with('/')) return {};
  return std::string(path);
}

std::string normalize_request_path(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path, PercentForm::kAddress));
  // A lone "/" is emptied by the trailing-slash step and so also becomes the main page.
  if (decoded.empty()) return std::string(kMainPage);
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded;
}

std::string asset_key_of(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view segment = path.substr(start, end - start);
    // Example: "a//./b\c" becomes "/a/b/c". An empty path, or one made only of separators and
    // dots, gives "/".
    if (!segment.empty() && segment != ".") {
      key.push_back('/');
      key.append(segment);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::array<std::string, 4> candidate_keys(std::string_view request_path) {
  const std::string path(request_path);
  return {asset_key_of(path), asset_key_of(path + ".html"), asset_key_of(path + "/index.html"),
          asset_key_of(kMainPage)};
}

}  // namespace orvane
