// The portal's HTTPS client on libcurl, on a verified https handle.
#include "portal/portal_http_client.h"

#include <curl/curl.h>

#include <array>
#include <utility>

#include "portal/portal_endpoints.h"
#include "portal/portal_reply.h"
#include "portal/verified_https.h"

namespace orvane {
namespace {

// Accept and Content-Type as the portal expects them; the empty Expect keeps
// the library from adding "Expect: 100-continue" to larger bodies.
constexpr std::array<const char*, 3> kRequestHeaders = {
    "Accept: application/json", "Content-Type: application/json", "Expect:"};

// What the callbacks collect during one transfer.
struct Transfer {
  CURL* easy = nullptr;
  bool head_received = false;
  std::string body;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    // The blank line ends a head; an interim 1xx head is followed by another.
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) transfer->head_received = true;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Answering less than `length` makes the library stop with a write error.
  if (transfer->body.size() + length > kMaxPortalReplyBytes) return 0;
  try {
    transfer->body.append(data, length);
  } catch (...) {
    return 0;  // nothing may unwind through the library's C frames
  }
  return length;
}

}  // namespace

PortalHttpClient::PortalHttpClient(std::unique_ptr<VerifiedHttps> https)
    : https_(std::move(https)) {}
PortalHttpClient::PortalHttpClient(PortalHttpClient&&) noexcept = default;
PortalHttpClient& PortalHttpClient::operator=(PortalHttpClient&&) noexcept = default;
PortalHttpClient::~PortalHttpClient() = default;

Result<PortalHttpClient> portal_http_client(const NetworkSeams& seams) {
  Result<std::unique_ptr<VerifiedHttps>> https =
      verified_https(seams, seams.time_limit, kRequestHeaders);
  if (!https) return fail(https.error());
  return PortalHttpClient(std::move(*https));
}

HttpExchange PortalHttpClient::post_json(const std::string& url, std::string_view body) {
  CURL* easy = https_->easy.get();
  Transfer transfer;
  transfer.easy = easy;
  std::array<char, CURL_ERROR_SIZE> error_text{};
  FirstCurlError check;
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text.data()));
  check(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  check(curl_easy_setopt(easy, CURLOPT_POST, 1L));
  check(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
  check(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()));
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
  const CURLcode code = check.code == CURLE_OK ? curl_easy_perform(easy) : check.code;

  HttpExchange exchange;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &exchange.status);
  exchange.body = std::move(transfer.body);
  exchange.body_complete = code == CURLE_OK;
  exchange.head_received = transfer.head_received || exchange.body_complete;
  if (code != CURLE_OK) {
    exchange.error = error_text[0] != '\0' ? error_text.data() : curl_easy_strerror(code);
  }
  // The buffer and the transfer end here; the handle must not point at them.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  return exchange;
}

}  // namespace orvane
