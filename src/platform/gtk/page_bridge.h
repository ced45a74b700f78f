// The page side of the GTK layer, kept free of GTK so it can be tested alone:
// the asset origin the web views load from, which pages count as the
// program's own, the host object injected into every page, and the shape of
// the messages that object sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_answer.h"
#include "base/result.h"
#include "config/page_permissions.h"
#include "platform/desktop.h"
#include "text/call_json.h"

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

// One call as the host object sends it: {"cmd": <name>, "args": <value>},
// and "bytes" when dense byte arguments follow it (text/call_json.h).
struct PageMessage {
  std::string name;
  nlohmann::json args;
  std::vector<DenseBytes> dense;
};

// The call in the JSON text of one message; an error text when it is not a
// call. A missing "args" counts as an empty object. Byte arrays among the
// arguments arrive as binary values (text/call_json.h).
Result<PageMessage> parse_page_message(std::string_view json_text);

// Answers one message of a page; callable once, from any thread.
using PageRespond = std::function<void(Result<JsonAnswer>)>;

// A page sends a call's dense byte arguments (text/call_json.h) after the
// call, in pieces, each the body of one POST to kBytesAddress + <the
// argument's place among those the call names, from 0>: WebKit's script
// messages carry text well and a typed array only as an object of numbers,
// where a request body crosses to the program as the bytes they are. The
// pages' policy already names "ipc:" among the addresses they may connect to,
// as their channel to the core.
inline constexpr std::string_view kBytesScheme = "ipc";
inline constexpr std::string_view kBytesAddress = "ipc://localhost/bytes/";

// The argument whose piece a request for kBytesScheme carries, from its
// address, method and Origin header; the reason why not, as the request's
// answer, when it is not a POST from a page of the program's own origin to
// kBytesAddress and a place of at most six digits.
Result<std::size_t> bytes_request_argument(std::string_view address, std::string_view method,
                                           std::string_view origin);

// Fills `into` from a request body as far as the body goes, answering how
// many bytes it put there: fewer than `into` holds only at the body's end.
// The reason why not when the body cannot be read.
using BodyReader = std::function<Result<std::size_t>(std::span<std::uint8_t> into)>;

// The call of a page whose dense byte arguments are on their way, in pieces:
// the bodies of requests to kBytesAddress, each argument's pieces in turn, in
// the order the call names them. The call goes on to the core once its last
// byte is in; its answer is the command's. Calls without byte arguments never
// come here: they go on at once, and leave a waiting call waiting.
//
// One call waits at a time: the transport posts the next such call only when
// every piece of the one before is sent. Only its page going away, or a
// piece that cannot be taken, ends a waiting call before its last byte;
// a call that is refused leaves it alone.
class CallAwaitingBytes {
 public:
  struct Ready {
    PageMessage message;
    PageRespond respond;
  };
  struct Added {
    Status piece;  // the request's answer
    std::optional<Ready> ready;
  };

  // The calls of the window labelled `window`, whose byte arguments `check`
  // judges.
  CallAwaitingBytes(std::string window, DeclaredBytesCheck check);

  // `message` names its dense bytes and comes from a page of `origin`. It is
  // refused at once, before any buffer exists, when `check` refuses its byte
  // arguments or another call still waits for its bytes, and with the
  // invalid-args text of its command and key when a buffer cannot be had.
  // Otherwise it waits, each buffer asked for at its checked size and filled
  // as its pieces come; it is ready at once when its bytes are all empty.
  std::optional<Ready> begin(PageMessage message, PageOrigin origin, PageRespond respond);
  // The next piece of argument `argument` (its place in the call), read
  // straight into the argument's buffer after the pieces before it. A piece
  // that holds more than the argument's rest, or cannot be read, refuses the
  // call with the invalid-args text of its command and key, before the
  // command ever runs; a piece of another argument than the one being filled
  // refuses it too.
  Added add(std::size_t argument, const BodyReader& read);
  // Fails a waiting call as cut short: its page went away or could not send
  // its bytes. Pieces that still come find no call.
  void abandon();

 private:
  struct Waiting {
    PageMessage message;
    PageRespond respond;
    std::vector<ArrivingBytes> buffers;  // one per argument named
    std::size_t next = 0;                // the argument being filled
  };

  Status fill(Waiting& waiting, const BodyReader& read);
  std::optional<Ready> settle();
  Status refuse(std::string text);

  std::string window_;
  DeclaredBytesCheck check_;
  std::optional<Waiting> waiting_;
};

}  // namespace orvane
