#include "portal/portal_reply.h"

#include <string>

#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;

// Counts open brackets outside strings. Run before parsing so that a deep
// reply is refused without building it; a text that is not JSON is refused
// either way, so its count need not be exact.
bool text_nested_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A member read from anything: null when absent or when `reply` is not an
// object.
const json& member(const json& reply, const char* key) {
  static const json kNull;
  if (!reply.is_object()) return kNull;
  auto found = reply.find(key);
  return found == reply.end() ? kNull : *found;
}

bool is_success_status(long status) { return status >= 200 && status <= 299; }

// Only the JSON value false counts; 0, "false" and null do not.
bool says_not_successful(const json& reply) {
  const json& success = member(reply, "success");
  return success.is_boolean() && !success.get<bool>();
}

std::string refusal_text(const PortalEndpoint& endpoint, const json& reply) {
  if (endpoint.refusal_form == RefusalForm::kErrorFirst) {
    for (const char* key : {"error", "message"}) {
      const json& text = member(reply, key);
      if (text.is_string()) return text.get<std::string>();
    }
  }
  return std::string(endpoint.refusal_text);
}

}  // namespace

Result<json> judge_portal_reply(const PortalEndpoint& endpoint, long status,
                                std::string_view body) {
  const std::string invalid(endpoint.invalid_reply_text);
  if (body.size() > kMaxPortalReplyBytes) return fail(invalid);
  if (text_nested_deeper_than(body, kMaxStoredDepth)) return fail(invalid);
  json reply = json::parse(body, /*cb=*/nullptr, /*allow_exceptions=*/false);
  if (reply.is_discarded()) return fail(invalid);

  const bool refused_by_flag = endpoint.refuses_success_false && says_not_successful(reply);
  if (!is_success_status(status) || refused_by_flag) {
    return fail(refusal_text(endpoint, reply));
  }
  return reply;
}

}  // namespace orvane
