// A libcurl handle that speaks https only and always verifies the peer, for
// every HTTPS request the program makes (the portal, profile pictures).
//
// Promises: certificate and host name checked against the system's store or
// the seams' CA file, with no way to turn that off; redirects never
// followed; the whole transfer limited in time; the seams' connection
// mappings applied (and then no proxy).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "portal/network_seams.h"

namespace orvane {

struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListCleanup>;

struct VerifiedHttps {
  // The lists outlive the handle that points at them.
  CurlList headers;
  CurlList connect_to;
  CurlEasy easy;
};

// A handle set up as promised, sending `header_lines` with every request, or
// "Cannot initialize HTTP client: " and the library's text.
Result<std::unique_ptr<VerifiedHttps>> verified_https(const NetworkSeams& seams,
                                                      std::chrono::milliseconds time_limit,
                                                      std::span<const char* const> header_lines);

// Keeps the first failure of a run of option settings.
struct FirstCurlError {
  CURLcode code = CURLE_OK;
  void operator()(CURLcode result) {
    if (code == CURLE_OK) code = result;
  }
};

}  // namespace orvane
