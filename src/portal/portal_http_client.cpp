// The portal's HTTPS client on libcurl, on a verified https handle.
#include "portal/portal_http_client.h"

#include <array>
#include <utility>

#include "portal/https_transfer.h"
#include "portal/portal_endpoints.h"
#include "portal/portal_reply.h"
#include "portal/verified_https.h"

namespace orvane {
namespace {

// Accept and Content-Type as the portal expects them; the empty Expect keeps
// the library from adding "Expect: 100-continue" to larger bodies.
constexpr std::array<const char*, 3> kRequestHeaders = {
    "Accept: application/json", "Content-Type: application/json", "Expect:"};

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
  HttpsTransfer transfer = perform_https_transfer(*https_, url, body, kMaxPortalReplyBytes);
  return HttpExchange{.head_received = transfer.head_received,
                      .body_complete = transfer.body_complete,
                      .status = transfer.status,
                      .body = std::move(transfer.body),
                      .error = std::move(transfer.error)};
}

}  // namespace orvane
