// Sending one request to the account portal: the request rule that all four
// portal operations share.
//
// Each call builds its own client, POSTs the body to the endpoint's address
// and judges the reply (portal/portal_reply.h). The caller gets the parsed
// reply on success or exactly one of the endpoint's texts, never the HTTP
// status. Nothing is retried, nothing is stored, no lock is taken; calls on
// different threads are independent. Passwords and other body texts go only
// into the request body.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "portal/network_seams.h"
#include "portal/portal_endpoints.h"

namespace orvane {

// `body` is written compactly with its keys in ascending byte order. Fails
// with:
// - the endpoint's client-failure text when no client can be built;
// - its send-failure prefix and the library's text when the request cannot
//   be sent or no reply head arrives in time, and with a reason of our own
//   when the body cannot be written as JSON (text that is not UTF-8, or
//   nesting deeper than kMaxStoredDepth);
// - its invalid-reply text when the body is cut short, too large, too deep
//   or not one JSON value;
// - its refusal text when the portal refuses.
Result<nlohmann::json> send_portal_request(const PortalEndpoint& endpoint,
                                           const nlohmann::json& body,
                                           const NetworkSeams& seams = {});

}  // namespace orvane
