/*
 * Decides whether a profile picture address from sign-in JSON may be fetched, and turns an
 * acceptable fetched answer into a data address. resolve_profile_picture runs the chain:
 * picture_candidate filters and normalises the address through parse_web_address, the caller's
 * fetcher GETs it, and picture_data_address judges the answer. A failing step falls back to no
 * picture or to the candidate address.
 */
#include "google/profile_picture.h"

#include <array>

#include "google/web_address.h"
#include "text/base64.h"

namespace orvane {
namespace {

constexpr std::array<std::string_view, 4> kPictureMediaTypes = {
    "image/jpeg", "image/png", "image/webp", "image/gif"};

// Only 400 to 599 counts as an error; a status of 0 or a 3xx passes here and is left to the other
// checks.
bool is_error_status(long status) { return status >= 400 && status <= 599; }

bool is_on_domain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // A subdomain must end in the domain right after a dot: with domain example.com, a.example.com
  // matches but badexample.com does not.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

bool is_picture_media_type(std::string_view media_type) {
  for (const std::string_view known : kPictureMediaTypes) {
    if (media_type == known) return true;
  }
  return false;
}

std::optional<std::string> picture_candidate(const nlohmann::json& picture,
                                             std::string_view domain) {
  if (!picture.is_string()) return std::nullopt;
  const std::optional<WebAddress> address = parse_web_address(picture.get_ref<const std::string&>());
  if (!address || address->scheme != "https" || address->user_info || address->port ||
      !is_on_domain(address->host, domain)) {
    return std::nullopt;
  }
  return to_text(*address);
}

std::string data_address(std::string_view media_type, std::string_view bytes) {
  return "data:" + std::string(media_type) + ";base64," + base64_standard(bytes);
}

std::optional<std::string> picture_data_address(const PictureResponse& response) {
  const bool acceptable =
      !is_error_status(response.status) &&
      response.declared_length.value_or(0) <= kMaxPictureBytes && response.content_type &&
      is_picture_media_type(*response.content_type) && response.body_complete &&
      response.body.size() <= kMaxPictureBytes && !response.body.empty();
  if (!acceptable) return std::nullopt;
  return data_address(*response.content_type, response.body);
}

std::optional<std::string> resolve_profile_picture(const nlohmann::json& picture,
                                                   const PictureFetcher& fetch,
                                                   std::string_view domain) {
  std::optional<std::string> candidate = picture_candidate(picture, domain);
  if (!candidate) return std::nullopt;
  const Result<PictureResponse> response = fetch(*candidate);
  // The normalised candidate is returned, never the raw JSON text.
  if (!response) return candidate;
  std::optional<std::string> data = picture_data_address(*response);
  return data ? data : candidate;
}

}  // namespace orvane
