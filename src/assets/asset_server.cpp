/*
 * Turns a request path into a ServedAsset: the path is normalised, candidate keys are tried
 * against the provider in order, and the first body found is typed and wrapped with the origin
 * header. A page, meaning a key ending in .html while a policy is configured, is re-encoded as
 * lossy UTF-8 and gets a policy header built from the configured policy and the page's hash
 * sources.
 */
#include "assets/asset_server.h"

#include <optional>

#include "assets/content_type.h"
#include "assets/page_policy.h"
#include "assets/request_path.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusServerError = 500;
constexpr std::string_view kPlainTextType = "text/plain";
constexpr std::string_view kNotFoundPrefix = "asset not found: ";
constexpr std::string_view kPageSuffix = ".html";

struct FoundAsset {
  std::string key;
  std::vector<std::uint8_t> body;
};

std::optional<FoundAsset> find_asset(const AssetProvider& provider, std::string_view request_path) {
  // A candidate whose key exists but whose body fails to decompress is passed over like a missing
  // one, so a later candidate can still answer.
  for (std::string& key : candidate_keys(request_path)) {
    if (std::optional<std::vector<std::uint8_t>> body = provider.asset_body(key)) {
      return FoundAsset{std::move(key), std::move(*body)};
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Pages go out as UTF-8 text; ill-formed sequences become U+FFFD.
std::vector<std::uint8_t> as_text(const std::vector<std::uint8_t>& body) {
  const std::string_view raw(reinterpret_cast<const char*>(body.data()), body.size());
  return bytes_of(utf8_lossy(raw));
}

ServedAsset answer(int status, std::string_view content_type, std::string_view origin,
                   std::vector<std::uint8_t> body) {
  ServedAsset served;
  served.status = status;
  served.content_type = std::string(content_type);
  // Content-Type always goes first and the allowed origin second; a policy header, if any, is
  // appended after them.
  served.headers.emplace_back(kContentTypeHeader, content_type);
  served.headers.emplace_back(kAllowOriginHeader, origin);
  served.body = std::move(body);
  return served;
}

}  // namespace

ServedAsset serve(const AssetProvider& provider, std::string_view request_path,
                  std::string_view csp, std::string_view origin) {
  const std::string path = normalize_request_path(request_path);
  std::optional<FoundAsset> found = find_asset(provider, path);
  if (!found) {
    return answer(kStatusServerError, kPlainTextType, origin,
                  bytes_of(std::string(kNotFoundPrefix) + path));
  }
  const std::string_view content_type = content_type_for(path, found->body);
  // With an empty policy even an .html asset is sent as its raw bytes, without text conversion and
  // without a policy header.
  const bool is_page = found->key.ends_with(kPageSuffix) && !csp.empty();
  if (!is_page) return answer(kStatusOk, content_type, origin, std::move(found->body));

  ServedAsset served = answer(kStatusOk, content_type, origin, as_text(found->body));
  served.headers.emplace_back(kPolicyHeader,
                              widen_policy(csp, provider.page_hash_sources(found->key)));
  return served;
}

}  // namespace orvane
