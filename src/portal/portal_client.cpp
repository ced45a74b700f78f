/*
 * Sends one portal request. It first checks the JSON body and writes it compactly, then POSTs it
 * through a fresh PortalHttpClient and hands the status and reply text to judge_portal_reply. Each
 * failure before judging becomes one of the endpoint's texts, and for a send failure the body's or
 * library's reason follows the send-failure prefix.
 */
#include "portal/portal_client.h"

#include <string>
#include <utility>
#include <vector>

#include "files/json_file.h"
#include "portal/portal_http_client.h"
#include "portal/portal_reply.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr const char* kBodyTooDeepText = "the request is nested too deeply.";
constexpr const char* kBodyNotUtf8Text = "the request holds text that is not valid UTF-8.";

// Walks the value without recursion: the check guards the writer, which
// recurses once per level.
bool nested_deeper_than(const json& root, int limit) {
  // Each entry pairs a value with its depth. With limit 2, {"a":[[1]]} reaches an array at depth 2
  // and answers true, while {"a":[1]} answers false, because scalars are never counted.
  std::vector<std::pair<const json*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth == limit) return true;
    for (const json& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

// The compact text of `body`, or why it cannot be written.
Result<std::string> compact_text(const json& body) {
  if (nested_deeper_than(body, kMaxStoredDepth)) return fail(kBodyTooDeepText);
  try {
    // The strict handler throws type_error on invalid UTF-8 instead of replacing bytes, and
    // non-ASCII text is written as UTF-8 rather than escaped.
    return body.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
  } catch (const json::type_error&) {
    return fail(kBodyNotUtf8Text);
  }
}

std::string client_failure(const PortalEndpoint& endpoint, std::string client_text) {
  // An endpoint's own text, such as the Google exchange's, replaces the client's text and its
  // cause whole.
  if (endpoint.client_failure_text.empty()) return client_text;
  return std::string(endpoint.client_failure_text);
}

}  // namespace

Result<json> send_portal_request(const PortalEndpoint& endpoint, const json& body,
                                 const NetworkSeams& seams) {
  // The client is built before the body is checked, so a client failure is reported even when the
  // body could not have been written.
  Result<PortalHttpClient> client = portal_http_client(seams);
  if (!client) return fail(client_failure(endpoint, client.error().text()));
  const std::string send_failure(endpoint.send_failure_prefix);
  Result<std::string> text = compact_text(body);
  if (!text) return fail(send_failure + text.error().text());

  const HttpExchange exchange = client->post_json(endpoint_address(endpoint), *text);
  if (!exchange.head_received) return fail(send_failure + exchange.error);
  // A head without a whole body, whether cut short or over kMaxPortalReplyBytes, gets the
  // invalid-reply text rather than the send-failure prefix.
  if (!exchange.body_complete) return fail(std::string(endpoint.invalid_reply_text));
  return judge_portal_reply(endpoint, exchange.status, exchange.body);
}

}  // namespace orvane
