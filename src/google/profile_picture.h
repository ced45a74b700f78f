// The Google profile picture: which addresses may be fetched at all, and
// what a fetched answer must look like to be kept as a data address.
//
// A picture never makes a sign-in fail: an address that is not a candidate
// gives no picture, and a candidate whose fetch fails is kept as the
// address itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/app_config.h"

namespace orvane {

// Largest picture kept, in bytes; the fetcher gives up as soon as more
// arrive.
inline constexpr std::size_t kMaxPictureBytes = 262'144;
// The whole fetch, connecting included.
inline constexpr std::chrono::seconds kPictureTimeLimit{5};

// What the fetcher saw of one GET of a candidate address.
struct PictureResponse {
  long status = 0;
  // The Content-Length the answer declared, if any.
  std::optional<std::uint64_t> declared_length;
  // The Content-Type header's value without surrounding white space; none
  // when the answer had none.
  std::optional<std::string> content_type;
  // The bytes received, at most kMaxPictureBytes + 1.
  std::string body;
  // The body arrived in full, without error, within kMaxPictureBytes.
  bool body_complete = false;
};

// GETs `address` with a new client: kPictureTimeLimit for the whole
// request, redirects not followed, no header of the program's own. An
// error when no client could be built or no answer came.
using PictureFetcher = std::function<Result<PictureResponse>(const std::string& address)>;

// Whether `media_type` is exactly one of "image/jpeg", "image/png",
// "image/webp", "image/gif" (no parameters, case as written).
bool is_picture_media_type(std::string_view media_type);

// The normalised address when `picture` is a JSON string that reads as an
// https address (web_address.h) with no user info and no port other than
// 443, on `domain` or one of its subdomains; else none.
std::optional<std::string> picture_candidate(
    const nlohmann::json& picture, std::string_view domain = kGoogleProfilePictureDomain);

// "data:" media type ";base64," and the bytes in standard base64.
std::string data_address(std::string_view media_type, std::string_view bytes);

// The data address of a fetched picture, or none unless: the status is not
// 400 to 599, no declared length above kMaxPictureBytes, a picture media
// type, the body complete, at most kMaxPictureBytes and not empty.
std::optional<std::string> picture_data_address(const PictureResponse& response);

// The profile picture for the portal's user.picture: none when it is not a
// candidate; the data address when the fetch passes picture_data_address;
// else the candidate address.
std::optional<std::string> resolve_profile_picture(
    const nlohmann::json& picture, const PictureFetcher& fetch,
    std::string_view domain = kGoogleProfilePictureDomain);

}  // namespace orvane
