/*
 * Decides from a request's headers alone whether the headless host refuses it, and writes such
 * refusals. refusal_before_body checks the token for host paths, then the body's framing and size,
 * and returns the first rule broken. stated_length reads the Content-Length, and answer_and_close
 * sends the refusal so that the connection ends after it.
 */
#include "platform/headless/request_gate.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/headless/host_token.h"

namespace orvane {
namespace {

constexpr char kContentLength[] = "Content-Length";
constexpr char kRefusalType[] = "application/json";

bool carries_a_body(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

bool is_host_path(std::string_view path) {
  return path == "/__host" || path.starts_with("/__host/");
}

}  // namespace

std::optional<std::uint64_t> stated_length(const std::string& text) {
  // The digit check rejects signs, spaces and the empty text, which from_chars alone would not all
  // reject.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  std::uint64_t length = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), length);
  // A length too big for 64 bits becomes the largest value, so it is refused with 413 as too large
  // rather than 400.
  if (read.ec == std::errc::result_out_of_range) return UINT64_MAX;
  return length;
}

std::optional<Refusal> refusal_before_body(const httplib::Request& request,
                                           std::string_view token) {
  if (is_host_path(request.path) &&
      !host_token_matches(token, request.get_header_value(std::string(kHostTokenHeader)))) {
    return Refusal{403, kTokenNeededText};
  }
  if (request.has_header("Transfer-Encoding")) return Refusal{411, kLengthNeededText};
  // Counting the headers means two Content-Length headers get 400, even when they agree.
  const std::size_t lengths = request.get_header_value_count(kContentLength);
  if (lengths == 0) {
    if (carries_a_body(request.method)) return Refusal{411, kLengthNeededText};
    return std::nullopt;
  }
  const std::optional<std::uint64_t> length =
      lengths == 1 ? stated_length(request.get_header_value(kContentLength)) : std::nullopt;
  if (!length) return Refusal{400, kBadLengthText};
  if (*length > kMaxRequestBytes) return Refusal{413, kTooLargeText};
  return std::nullopt;
}

void answer_and_close(httplib::Response& response, const Refusal& refusal) {
  // The body is held by shared_ptr so the provider lambda keeps it alive after this function
  // returns.
  auto body = std::make_shared<const std::string>(
      nlohmann::json{{"ok", false}, {"error", refusal.text}}.dump());
  response.status = refusal.status;
  response.set_header("Connection", "close");
  // The server drops a connection whose content provider fails, rather than
  // read on from it: the provider writes the whole answer, then fails.
  response.set_content_provider(
      body->size(), kRefusalType,
      [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        sink.write(body->data() + offset, body->size() - offset);
        return false;
      });
}

}  // namespace orvane
