#include "platform/gtk/page_bridge.h"

#include <array>

namespace orvane {
namespace {

std::string own_prefix() { return std::string(kAssetOrigin) + "/"; }

constexpr std::string_view kHostObjectScript = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.orvane;
  const asText = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };
  const invoke = (name, args) => {
    try {
      return handler.postMessage({ cmd: name, args: args ?? {} })
        .catch((error) => { throw asText(error); });
    } catch (error) {
      return Promise.reject(asText(error));
    }
  };
  const host = Object.freeze({ core: Object.freeze({ invoke }) });
  Object.defineProperty(window, '__ORVANE__', { value: host, enumerable: false });
})();
)JS";
static_assert(kBridgeHandlerName == "orvane" &&
                  kHostObjectScript.find("messageHandlers.orvane;") != std::string_view::npos,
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

std::string_view host_object_script() { return kHostObjectScript; }

Result<PageMessage> parse_page_message(std::string_view json_text) {
  nlohmann::json message = nlohmann::json::parse(json_text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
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
