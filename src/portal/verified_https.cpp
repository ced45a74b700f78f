// Every option the promises rest on is set here explicitly, even where it is
// the library's default, so that a change of defaults cannot loosen them.
#include "portal/verified_https.h"

#include <algorithm>
#include <utility>

#include "portal/portal_endpoints.h"

namespace orvane {
namespace {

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

std::unexpected<Error> failure(CURLcode code) {
  return fail(std::string(kClientFailurePrefix) + curl_easy_strerror(code));
}

CURLcode set_options(const VerifiedHttps& https, const NetworkSeams& seams,
                     std::chrono::milliseconds time_limit) {
  CURL* easy = https.easy.get();
  FirstCurlError check;
  check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
  // Zero would mean no limit at all.
  const long limit_ms = std::max<long>(1, static_cast<long>(time_limit.count()));
  check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit_ms));
  // Time-outs by signal are not safe with several threads.
  check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  if (https.headers) check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, https.headers.get()));
  if (seams.ca_file) check(curl_easy_setopt(easy, CURLOPT_CAINFO, seams.ca_file->c_str()));
  if (https.connect_to) {
    check(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, https.connect_to.get()));
    // A mapped connection goes straight to its address, never via a proxy.
    check(curl_easy_setopt(easy, CURLOPT_NOPROXY, "*"));
  }
  return check.code;
}

}  // namespace

Result<std::unique_ptr<VerifiedHttps>> verified_https(const NetworkSeams& seams,
                                                      std::chrono::milliseconds time_limit,
                                                      std::span<const char* const> header_lines) {
  if (CURLcode code = global_init(); code != CURLE_OK) return failure(code);
  auto https = std::make_unique<VerifiedHttps>();
  https->easy.reset(curl_easy_init());
  if (!https->easy) return failure(CURLE_FAILED_INIT);
  for (const char* line : header_lines) {
    if (!append(https->headers, line)) return failure(CURLE_OUT_OF_MEMORY);
  }
  for (const ConnectTo& mapping : seams.connect_to) {
    if (!append(https->connect_to, connect_to_line(mapping))) return failure(CURLE_OUT_OF_MEMORY);
  }
  if (CURLcode code = set_options(*https, seams, time_limit); code != CURLE_OK) {
    return failure(code);
  }
  return https;
}

}  // namespace orvane
