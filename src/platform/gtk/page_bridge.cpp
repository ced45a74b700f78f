#include "platform/gtk/page_bridge.h"

#include <array>
#include <utility>

#include "platform/host_object.h"
#include "text/call_json.h"

namespace orvane {
namespace {

std::string own_prefix() { return std::string(kAssetOrigin) + "/"; }

// WebKit's reply to a script message already is the promise the host object
// needs: it resolves with the answer or rejects with an Error of the text.
// Calls and answers cross as JSON text: WebKit copies a posted object from
// process to process value by value, which took 5 s each way for a booking
// document of 10 MB, against a third of a second for its text. The handler
// and JSON's two functions are taken once, before any page script could
// shadow them.
constexpr std::string_view kMessageTransport =
    "((handler, { stringify, parse }) => (call) => handler.postMessage(stringify(call))"
    ".then((text) => parse(text)))(window.webkit.messageHandlers.orvane, JSON)";
static_assert(kBridgeHandlerName == "orvane" &&
                  kMessageTransport.ends_with("messageHandlers.orvane, JSON)"),
              "the host object must post to the registered handler");

}  // namespace

std::string asset_address(std::string_view page) {
  if (page.starts_with('/')) page.remove_prefix(1);
  return own_prefix() + std::string(page);
}

PageOrigin page_origin_of(std::string_view page_address) {
  return page_address.starts_with(own_prefix()) ? PageOrigin::kLocal : PageOrigin::kRemote;
}

bool allows_navigation_to(std::string_view address) {
  static const std::array<std::string, 2> kEmptyDocuments = {"about:blank", "about:srcdoc"};
  if (page_origin_of(address) == PageOrigin::kLocal) return true;
  if (address.starts_with("blob:")) return page_origin_of(address.substr(5)) == PageOrigin::kLocal;
  for (const std::string& empty : kEmptyDocuments) {
    if (address == empty) return true;
  }
  return false;
}

bool grants_page_permission(PagePermission permission, std::string_view page_address) {
  return permission != PagePermission::kOther && page_origin_of(page_address) == PageOrigin::kLocal;
}

const std::string& webkit_host_object_script() {
  static const std::string script = host_object_script(kMessageTransport);
  return script;
}

Result<PageMessage> parse_page_message(std::string_view json_text) {
  Result<nlohmann::json> parsed = parse_call_json(json_text);
  nlohmann::json message = parsed ? std::move(*parsed) : nlohmann::json();
  if (!message.is_object()) {
    return fail("Invalid command message: not a JSON object");
  }
  auto name = message.find("cmd");
  if (name == message.end() || !name->is_string()) {
    return fail("Invalid command message: the command name is missing");
  }
  PageMessage call{.name = name->get<std::string>(), .args = nlohmann::json::object()};
  if (auto args = message.find("args"); args != message.end()) call.args = std::move(*args);
  return call;
}

}  // namespace orvane
