// The page side of the GTK layer, kept free of GTK so it can be tested alone:
// the asset origin the web views load from, which pages count as the
// program's own, the host object injected into every page, and the shape of
// the messages that object sends.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/page_permissions.h"

namespace orvane {

// Pages are served from the embedded assets under this scheme and origin.
inline constexpr std::string_view kAssetScheme = "orvane";
inline constexpr std::string_view kAssetOrigin = "orvane://localhost";

// The name of the script message handler behind the host object.
inline constexpr std::string_view kBridgeHandlerName = "orvane";

// The address that loads `page` (a path in the asset set) in a web view.
std::string asset_address(std::string_view page);

// kLocal only for an address below kAssetOrigin + "/"; everything else
// (other hosts, other schemes, look-alike hosts) is remote.
PageOrigin page_origin_of(std::string_view page_address);

// Whether a web view may go to `address`: pages of the own origin, and the
// empty documents a page may create. Anything else would put a foreign page
// in a window that carries the bridge.
bool allows_navigation_to(std::string_view address);

// What a page asks its web view to let it use.
enum class PagePermission {
  kCamera,      // a camera stream without sound (the customer pass scanner)
  kDeviceList,  // the names of the capture devices, to choose a camera by
  kOther,       // a microphone, the screen, location, notifications, ...
};

// Whether the page at `page_address` gets `permission`: the program's own
// pages get the camera and its list; everything else is refused.
bool grants_page_permission(PagePermission permission, std::string_view page_address);

// The program's host object (platform/host_object.h) over the script message
// handler kBridgeHandlerName, injected before any page script runs.
const std::string& webkit_host_object_script();

// One call as the host object sends it: {"cmd": <name>, "args": <value>}.
struct PageMessage {
  std::string name;
  nlohmann::json args;
};

// The call in the JSON text of one message; an error text when it is not a
// call. A missing "args" counts as an empty object. Byte arrays among the
// arguments arrive as binary values (text/call_json.h).
Result<PageMessage> parse_page_message(std::string_view json_text);

}  // namespace orvane
