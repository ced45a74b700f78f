// One request on a verified https handle, the only transfer loop of the
// program: the final reply head's status, Content-Type and Content-Length,
// and the body up to a limit, in one buffer that grows as it arrives.
//
// Promises:
// - An interim 1xx head is forgotten; only the final head counts.
// - At most max_body_bytes body bytes are kept: a final head that announces
//   more ends the transfer before the body, and a piece that would pass the
//   limit ends it there, so a reply too large is never read whole.
// - The buffer is reserved for an announced length within the limit and
//   handed back as it is: with a length announced, the body is never copied
//   (without one, the buffer's growth copies what came so far).
// - Nothing thrown while collecting unwinds through the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portal/verified_https.h"

namespace orvane {

// What one request brought; the body in a `Body`, text (std::string) or
// bytes (std::vector<std::uint8_t>).
template <class Body>
struct BasicHttpsTransfer {
  long status = 0;
  // A final status line and all reply headers came in.
  bool head_received = false;
  std::optional<std::uint64_t> declared_length;  // Content-Length, if any
  std::optional<std::string> content_type;       // without surrounding white space
  Body body;                                     // at most max_body_bytes
  // The body came in whole, without error, within max_body_bytes.
  bool body_complete = false;
  // The announced length or the body passed max_body_bytes; the transfer
  // ended there.
  bool too_large = false;
  // The library's description of the failure when the transfer did not
  // complete.
  std::string error;
};
using HttpsTransfer = BasicHttpsTransfer<std::string>;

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
// `https` (its headers and limits as verified_https set them). `Body` is
// std::string or std::vector<std::uint8_t>.
template <class Body = std::string>
BasicHttpsTransfer<Body> perform_https_transfer(VerifiedHttps& https, const std::string& url,
                                                std::optional<std::string_view> post_body,
                                                std::size_t max_body_bytes,
                                                const BodyPieceObserver& on_piece = {});

}  // namespace orvane
