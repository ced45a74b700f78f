// The HTTPS client of one portal request.
//
// Promises:
// - Only https is spoken; the peer's certificate and host name are always
//   verified, against the system's certificate store or, for tests, the
//   seams' CA file. There is no way to turn verification off.
// - Redirects are never followed: a 3xx reply is the reply.
// - The whole exchange is limited to seams.time_limit (20 s unless a test
//   shortens it); a reply body is read up to kMaxPortalReplyBytes.
// - The request carries exactly the headers Host, Accept and Content-Type
//   (both "application/json") and Content-Length: no cookies, no
//   authentication, no user agent.
// - Nothing is shared between clients; a client serves one request and is
//   then dropped. Clients on different threads are independent.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "portal/network_seams.h"

namespace orvane {

struct VerifiedHttps;

// What became of one request.
struct HttpExchange {
  // A final status line and all reply headers came in.
  bool head_received = false;
  // The body came in whole and within kMaxPortalReplyBytes.
  bool body_complete = false;
  long status = 0;
  std::string body;
  // The library's description of the failure when the exchange did not
  // complete.
  std::string error;
};

class PortalHttpClient {
 public:
  PortalHttpClient(PortalHttpClient&&) noexcept;
  PortalHttpClient& operator=(PortalHttpClient&&) noexcept;
  PortalHttpClient(const PortalHttpClient&) = delete;
  PortalHttpClient& operator=(const PortalHttpClient&) = delete;
  ~PortalHttpClient();

  // POSTs `body` to `url` marked as JSON. Call once per client.
  HttpExchange post_json(const std::string& url, std::string_view body);

 private:
  friend Result<PortalHttpClient> portal_http_client(const NetworkSeams& seams);

  explicit PortalHttpClient(std::unique_ptr<VerifiedHttps> https);

  std::unique_ptr<VerifiedHttps> https_;
};

// A new client set up as promised above, or kClientFailurePrefix followed by
// the library's text.
Result<PortalHttpClient> portal_http_client(const NetworkSeams& seams = {});

}  // namespace orvane
