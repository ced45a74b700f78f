/*
 * Fetches one picture address with a GET on a fresh verified handle that carries no extra headers
 * and has no piece observer. The reply's status, length, type, body and completeness are copied
 * into a FetchedPicture.
 */
#include "portal/picture_fetch.h"

#include <memory>
#include <utility>

#include "portal/https_transfer.h"
#include "portal/verified_https.h"

namespace orvane {

Result<FetchedPicture> fetch_https_picture(const std::string& address, std::size_t max_bytes,
                                           std::chrono::milliseconds time_limit,
                                           const NetworkSeams& seams) {
  Result<std::unique_ptr<VerifiedHttps>> https = verified_https(seams, time_limit, {});
  if (!https) return fail(https.error());
  HttpsTransfer transfer = perform_https_transfer(**https, address, std::nullopt, max_bytes);
  // Only a missing head is an error. A non-2xx status still comes back as a picture, and a body
  // that passed max_bytes comes back with body_complete false, because too_large is not passed on.
  if (!transfer.head_received) return fail(std::move(transfer.error));
  FetchedPicture picture;
  picture.status = transfer.status;
  picture.declared_length = transfer.declared_length;
  picture.content_type = std::move(transfer.content_type);
  picture.body = std::move(transfer.body);
  picture.body_complete = transfer.body_complete;
  return picture;
}

}  // namespace orvane
