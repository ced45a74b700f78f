// Judging a portal reply that came in whole: is it one JSON value, did the
// portal accept, and if not, which text says so.
//
// The checks run in a fixed order: a body that is too large, too deep or not
// JSON is an invalid reply whatever the status, so a refused request with an
// HTML body gives the invalid-reply text, not the refusal text.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "portal/portal_endpoints.h"

namespace orvane {

// Larger replies are not read to the end.
inline constexpr std::size_t kMaxPortalReplyBytes = std::size_t{1} << 20;

// The parsed reply when the endpoint's success rule accepts it; otherwise
// the endpoint's invalid-reply or refusal text. A reply nested deeper than
// the stored-JSON writer accepts is invalid, so every accepted reply can be
// written back out.
Result<nlohmann::json> judge_portal_reply(const PortalEndpoint& endpoint, long status,
                                          std::string_view body);

}  // namespace orvane
