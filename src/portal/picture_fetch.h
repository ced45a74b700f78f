// Fetching a profile picture over verified https: one GET, no header of the
// program's own, redirects not followed, at most kMaxPictureBytes + 1 bytes
// kept (more ends the transfer), within the picture time limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "portal/network_seams.h"

namespace orvane {

// What one GET of a picture address brought.
struct FetchedPicture {
  long status = 0;
  std::optional<std::uint64_t> declared_length;  // Content-Length, if any
  std::optional<std::string> content_type;       // without surrounding white space
  std::string body;                              // at most `max_bytes` + 1 bytes
  bool body_complete = false;  // arrived whole, without error, within `max_bytes`
};

// An error only when no client could be built or no answer head came.
Result<FetchedPicture> fetch_https_picture(const std::string& address, std::size_t max_bytes,
                                           std::chrono::milliseconds time_limit,
                                           const NetworkSeams& seams);

}  // namespace orvane
