// The portal's HTTPS client on libcurl. Every option that the promises in the
// header rest on is set here, explicitly, even where it is the library's
// default, so that a change of defaults cannot loosen them.
#include "portal/portal_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <utility>

#include "portal/portal_endpoints.h"
#include "portal/portal_reply.h"

namespace orvane {
namespace {

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, EasyCleanup>;
using CurlList = std::unique_ptr<curl_slist, ListCleanup>;

// Accept and Content-Type as the portal expects them; the empty Expect keeps
// the library from adding "Expect: 100-continue" to larger bodies.
constexpr std::array<const char*, 3> kRequestHeaders = {
    "Accept: application/json", "Content-Type: application/json", "Expect:"};

// The library sets itself up once per process; later calls answer the first
// outcome.
CURLcode global_init() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code;
}

bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;  // the old list is left as it was
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// "host:port:address:port", with an IPv6 address in brackets.
std::string connect_to_line(const ConnectTo& mapping) {
  const bool ipv6 = mapping.address.find(':') != std::string::npos;
  const std::string address = ipv6 ? "[" + mapping.address + "]" : mapping.address;
  return mapping.host + ":" + std::to_string(mapping.port) + ":" + address + ":" +
         std::to_string(mapping.address_port);
}

std::unexpected<std::string> failure(CURLcode code) {
  return fail(std::string(kClientFailurePrefix) + curl_easy_strerror(code));
}

// Keeps the first failure of a run of option settings.
struct FirstError {
  CURLcode code = CURLE_OK;
  void operator()(CURLcode result) {
    if (code == CURLE_OK) code = result;
  }
};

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

struct PortalHttpClient::Handles {
  // The lists outlive the handle that points at them.
  CurlList headers;
  CurlList connect_to;
  CurlEasy easy;
};

PortalHttpClient::PortalHttpClient(std::unique_ptr<Handles> handles)
    : handles_(std::move(handles)) {}
PortalHttpClient::PortalHttpClient(PortalHttpClient&&) noexcept = default;
PortalHttpClient& PortalHttpClient::operator=(PortalHttpClient&&) noexcept = default;
PortalHttpClient::~PortalHttpClient() = default;

namespace {

CURLcode set_options(CURL* easy, const NetworkSeams& seams, curl_slist* headers,
                     curl_slist* connect_to) {
  FirstError check;
  check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
  // Zero would mean no limit at all.
  const long limit_ms = std::max<long>(1, static_cast<long>(seams.time_limit.count()));
  check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit_ms));
  // Time-outs by signal are not safe with several threads.
  check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
  if (seams.ca_file) {
    check(curl_easy_setopt(easy, CURLOPT_CAINFO, seams.ca_file->c_str()));
  }
  if (connect_to != nullptr) {
    check(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to));
    // A mapped connection goes straight to its address, never via a proxy.
    check(curl_easy_setopt(easy, CURLOPT_NOPROXY, "*"));
  }
  return check.code;
}

}  // namespace

Result<PortalHttpClient> portal_http_client(const NetworkSeams& seams) {
  if (CURLcode code = global_init(); code != CURLE_OK) return failure(code);
  auto handles = std::make_unique<PortalHttpClient::Handles>();
  handles->easy.reset(curl_easy_init());
  if (!handles->easy) return failure(CURLE_FAILED_INIT);
  for (const char* line : kRequestHeaders) {
    if (!append(handles->headers, line)) return failure(CURLE_OUT_OF_MEMORY);
  }
  for (const ConnectTo& mapping : seams.connect_to) {
    if (!append(handles->connect_to, connect_to_line(mapping))) {
      return failure(CURLE_OUT_OF_MEMORY);
    }
  }
  CURLcode code = set_options(handles->easy.get(), seams, handles->headers.get(),
                              handles->connect_to.get());
  if (code != CURLE_OK) return failure(code);
  return PortalHttpClient(std::move(handles));
}

HttpExchange PortalHttpClient::post_json(const std::string& url, std::string_view body) {
  CURL* easy = handles_->easy.get();
  Transfer transfer;
  transfer.easy = easy;
  std::array<char, CURL_ERROR_SIZE> error_text{};
  FirstError check;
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
