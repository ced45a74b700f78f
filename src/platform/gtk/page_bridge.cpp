#include "platform/gtk/page_bridge.h"

#include <array>
#include <charconv>
#include <system_error>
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
// document of 10 MB, against a third of a second for its text. A call's byte
// arguments follow it in pieces of 1 MiB, one request at a time, each the
// body of a POST to kBytesAddress and the argument's place in the call (see
// CallAwaitingBytes): 43 MB cross that way in about half a second, as bytes,
// and each piece is a view of the file, never a copy or a text left to the
// collector. When a piece is refused or cannot be sent at all, the page says
// so with the message [], so the call never waits for bytes that will not
// come (a call the core refused already is not touched by it). Byte calls
// take turns, so that a call's bytes follow it and nothing else's. The
// handler, JSON's functions and fetch are taken once, before any page script
// could shadow them.
constexpr std::string_view kMessageTransport = R"JS(((handler, { stringify, parse }, send) => {
  const post = (message) => handler.postMessage(message);
  const PIECE_BYTES = 1 << 20;
  // Whether every piece was taken; false at the first that was not.
  const sendBytes = async (bytes) => {
    let argument = 0;
    for (const data of Object.values(bytes)) {
      for (let at = 0; at < data.length; at += PIECE_BYTES) {
        const body = data.subarray(at, at + PIECE_BYTES);
        if (!(await send(`ipc://localhost/bytes/${argument}`, { method: 'POST', body })).ok) return false;
      }
      argument += 1;
    }
    return true;
  };
  const sendOrGiveUp = (bytes) => sendBytes(bytes).catch(() => false).then((all) => {
    if (!all) post([]).catch(() => {});
  });
  let turn = Promise.resolve();
  const postWithBytes = ({ cmd, args, bytes }) => {
    const named = Object.entries(bytes).map(([key, data]) => [key, data.length]);
    const posted = turn.then(() => {
      const answer = post(stringify({ cmd, args, bytes: named }));
      return { answer, sent: sendOrGiveUp(bytes) };
    });
    turn = posted.then(({ sent }) => sent).catch(() => {});
    return posted.then(({ answer }) => answer);
  };
  return (call) => (call.bytes ? postWithBytes(call) : post(stringify(call))).then((text) => parse(text));
})(window.webkit.messageHandlers.orvane, JSON, window.fetch.bind(window)))JS";
static_assert(kBridgeHandlerName == "orvane" &&
                  kMessageTransport.find("(window.webkit.messageHandlers.orvane, JSON, ") !=
                      std::string_view::npos,
              "the host object must post to the registered handler");
static_assert(kMessageTransport.find("`ipc://localhost/bytes/${argument}`") != std::string_view::npos &&
                  kBytesAddress == "ipc://localhost/bytes/",
              "the host object must send bytes where the layer takes them");

constexpr const char* kCutShortText = "Invalid command message: its bytes were cut short";
constexpr const char* kNoCallText = "Invalid command message: no call waits for these bytes";
constexpr const char* kBusyText =
    "Invalid command message: another call's bytes are still on their way";
// A piece is read into its buffer this much at a time: the transport's
// pieces are 1 MiB.
constexpr std::size_t kReadRoomBytes = std::size_t{1} << 20;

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
  Result<std::vector<DenseBytes>> dense = take_dense_bytes(message);
  if (!dense) return fail("Invalid command message: " + dense.error().text());
  PageMessage call{.name = name->get<std::string>(), .args = nlohmann::json::object(),
                   .dense = std::move(*dense)};
  if (auto args = message.find("args"); args != message.end()) call.args = std::move(*args);
  return call;
}

Result<std::size_t> bytes_request_argument(std::string_view address, std::string_view method,
                                           std::string_view origin) {
  if (method != "POST") return fail("Only POST carries bytes");
  if (origin != kAssetOrigin) return fail("Only the program's own pages send bytes");
  if (!address.starts_with(kBytesAddress)) return fail("Not an address for bytes");
  const std::string_view place = address.substr(kBytesAddress.size());
  std::size_t argument = 0;
  const auto [end, error] = std::from_chars(place.data(), place.data() + place.size(), argument);
  if (place.empty() || place.size() > 6 || error != std::errc() || end != place.data() + place.size()) {
    return fail("Not an address for bytes");
  }
  return argument;
}

CallAwaitingBytes::CallAwaitingBytes(std::string window, DeclaredBytesCheck check)
    : window_(std::move(window)), check_(std::move(check)) {}

std::optional<CallAwaitingBytes::Ready> CallAwaitingBytes::begin(PageMessage message,
                                                                 PageOrigin origin,
                                                                 PageRespond respond) {
  if (waiting_) {
    respond(fail(kBusyText));
    return std::nullopt;
  }
  Status taken = check_(DeclaredBytes{.command = message.name, .window = window_,
                                      .origin = origin, .named = message.dense});
  if (!taken) {
    respond(fail(taken.error()));
    return std::nullopt;
  }
  std::vector<ArrivingBytes> buffers;
  buffers.reserve(message.dense.size());
  for (const DenseBytes& bytes : message.dense) {
    Result<ArrivingBytes> buffer = ArrivingBytes::make(bytes.size);
    if (!buffer) {
      respond(fail(invalid_args_text(message.name, bytes.key, buffer.error().text())));
      return std::nullopt;
    }
    buffers.push_back(std::move(*buffer));
  }
  waiting_.emplace(Waiting{.message = std::move(message), .respond = std::move(respond),
                           .buffers = std::move(buffers)});
  return settle();
}

CallAwaitingBytes::Added CallAwaitingBytes::add(std::size_t argument, const BodyReader& read) {
  if (!waiting_) return {fail(kNoCallText), std::nullopt};
  if (argument != waiting_->next) {
    return {refuse("Invalid command message: the bytes of argument " + std::to_string(argument) +
                   " came out of turn"),
            std::nullopt};
  }
  if (Status filled = fill(*waiting_, read); !filled) {
    const std::string& key = waiting_->message.dense[waiting_->next].key;
    return {refuse(invalid_args_text(waiting_->message.name, key, filled.error().text())),
            std::nullopt};
  }
  return {{}, settle()};
}

// Reads one piece into the argument being filled, a room at a time, so that
// only what arrives is ever touched; the reason why not.
Status CallAwaitingBytes::fill(Waiting& waiting, const BodyReader& read) {
  ArrivingBytes& buffer = waiting.buffers[waiting.next];
  for (;;) {
    const std::span<std::uint8_t> room = buffer.room(kReadRoomBytes);
    std::uint8_t beyond = 0;
    Result<std::size_t> held = read(room.empty() ? std::span(&beyond, 1) : room);
    if (!held) {
      buffer.keep(0);
      return fail("its bytes could not be read: " + held.error().text());
    }
    if (room.empty()) {
      if (*held == 0) return {};
      return fail("the bytes sent are more than its " + std::to_string(buffer.size()));
    }
    buffer.keep(*held);
    if (*held < room.size()) return {};
  }
}

// Puts every full argument into the call, from the one being filled on, and
// hands the call back once the last is in.
std::optional<CallAwaitingBytes::Ready> CallAwaitingBytes::settle() {
  Waiting& waiting = *waiting_;
  const std::vector<DenseBytes>& dense = waiting.message.dense;
  while (waiting.next < dense.size() && waiting.buffers[waiting.next].rest() == 0) {
    attach_dense_bytes(waiting.message.args, dense[waiting.next].key,
                       std::move(waiting.buffers[waiting.next]).take());
    ++waiting.next;
  }
  if (waiting.next < dense.size()) return std::nullopt;
  Ready ready{std::move(waiting.message), std::move(waiting.respond)};
  waiting_.reset();
  return ready;
}

void CallAwaitingBytes::abandon() {
  if (!waiting_) return;
  waiting_->respond(fail(kCutShortText));
  waiting_.reset();
}

Status CallAwaitingBytes::refuse(std::string text) {
  waiting_->respond(fail(text));
  waiting_.reset();
  return fail(std::move(text));
}

}  // namespace orvane
