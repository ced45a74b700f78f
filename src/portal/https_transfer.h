// One request on a verified https handle, the only transfer loop of the
// program: the final reply head's status, Content-Type and Content-Length,
// and the body up to a limit.
//
// Promises:
// - An interim 1xx head is forgotten; only the final head counts.
// - At most max_body_bytes + 1 body bytes are kept: one byte more than the
//   limit ends the transfer, so a reply too large is never read whole.
// - Nothing thrown while collecting unwinds through the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "portal/verified_https.h"

namespace orvane {

// What one request brought.
struct HttpsTransfer {
  long status = 0;
  // A final status line and all reply headers came in.
  bool head_received = false;
  std::optional<std::uint64_t> declared_length;  // Content-Length, if any
  std::optional<std::string> content_type;       // without surrounding white space
  std::string body;                              // at most max_body_bytes + 1 bytes
  // The body came in whole, without error, within max_body_bytes.
  bool body_complete = false;
  // The library's description of the failure when the transfer did not
  // complete.
  std::string error;
};

// What a reply's head lines say, read one line at a time as they arrive.
// A status line ("HTTP/...") begins a new head and forgets what an interim
// 1xx head said, so only the final head's values remain.
struct ReplyHeadReader {
  std::optional<std::uint64_t> declared_length;  // a Content-Length of digits only
  std::optional<std::string> content_type;       // without surrounding white space

  // Takes one line as received, its line end included; answers whether it
  // was the blank line that ends a head.
  bool read_line(std::string_view line);
};

// Told of each piece of the body as it is kept: its length and the final
// head's Content-Length, if any. It must not throw.
using BodyPieceObserver =
    std::function<void(std::size_t piece_bytes, std::optional<std::uint64_t> declared_length)>;

// Sends a GET to `url`, or a POST of `post_body` when it is given, on
// `https` (its headers and limits as verified_https set them).
HttpsTransfer perform_https_transfer(VerifiedHttps& https, const std::string& url,
                                     std::optional<std::string_view> post_body,
                                     std::size_t max_body_bytes,
                                     const BodyPieceObserver& on_piece = {});

}  // namespace orvane
