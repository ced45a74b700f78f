// What the headless host decides from a request's head alone, before any of
// its body is read: a test route needs the run's token, a body must state its
// length, and no body may be larger than the largest call a page makes.
//
// A refused request is answered and its connection closed, so that a body
// still on its way is never read: not to a buffer, and not as the next
// request either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/call_json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace orvane {

// A page's largest call: a report of at most 50,000,000 bytes as a JSON array
// of numbers (text/call_json.h). Carried densely, it is far smaller.
inline constexpr std::size_t kMaxRequestBytes = kMaxCallBytes;

inline constexpr const char* kTokenNeededText = "this request needs the host token";
inline constexpr const char* kLengthNeededText = "a request body needs a Content-Length";
inline constexpr const char* kBadLengthText = "the Content-Length is not a single number";
inline constexpr const char* kTooLargeText = "the request is larger than the host accepts";

struct Refusal {
  int status;  // 403, 411, 400 or 413
  const char* text;
};

// The first rule `request` breaks, checked in this order: 403 for a path
// under /__host/ without the right token in kHostTokenHeader; 411 for a body
// sent in chunks, or a POST, PUT or PATCH without a Content-Length (the
// server would read it until the connection ends); 400 for a Content-Length
// that is not one decimal number; 413 above kMaxRequestBytes.
std::optional<Refusal> refusal_before_body(const httplib::Request& request,
                                           std::string_view token);

// The number of a length header: exactly one run of decimal digits (one too
// large for 64 bits counts as the largest); nothing otherwise.
std::optional<std::uint64_t> stated_length(const std::string& text);

// Answers `refusal` as {"ok":false,"error":text} and has the server close the
// connection once it is written.
void answer_and_close(httplib::Response& response, const Refusal& refusal);

}  // namespace orvane
