#include "platform/headless/host_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "platform/headless/invocation_body.h"
#include "platform/headless/request_gate.h"
#include "platform/host_object.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr char kLoopbackAddress[] = "127.0.0.1";
constexpr char kJsonType[] = "application/json";
constexpr char kScriptType[] = "text/javascript; charset=utf-8";
// Browsers keep several connections open and each holds a thread while it
// is kept alive; a long command (the launch hand-over) holds one more.
constexpr std::size_t kServerThreads = 32;
// Idle kept-alive connections hold up stop() for as long as this (tests
// close their browser first). The server also waits this long for the first
// request of a new connection: on a loaded machine one second was too short
// for a client to send it, and the connection closed unanswered.
constexpr time_t kKeepAliveSeconds = 5;
constexpr int kContinueStatus = 100;
// The length of an invocation's JSON text when dense bytes follow it.
constexpr char kCallLengthHeader[] = "X-Call-Length";

void answer_text(httplib::Response& response, int status, const std::string& json_text) {
  response.status = status;
  response.set_content(json_text, kJsonType);
}

void answer_json(httplib::Response& response, int status, const json& body) {
  answer_text(response, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void answer_error(httplib::Response& response, int status, std::string_view text) {
  answer_json(response, status, json{{"ok", false}, {"error", text}});
}

void answer_done(httplib::Response& response) { answer_json(response, 200, json{{"ok", true}}); }

Result<json> request_object(const httplib::Request& request) { return body_object(request.body); }

// The invocation's body: its JSON text, or with kCallLengthHeader its text
// and the dense bytes after it. The body is read here, never whole into a
// string first: a report of 43 MB would be held twice. A call whose byte
// arguments `check` refuses is answered as a command's refusal, with nothing
// kept of its bytes.
struct InvocationBody {
  Result<json> body;
  std::optional<std::string> refusal;
};

InvocationBody invocation_body(const httplib::Request& request, const httplib::ContentReader& read,
                               const DeclaredBytesCheck& check) {
  // The request gate has checked the length: one number, within the limit.
  const auto length = request.get_header_value<std::uint64_t>("Content-Length");
  if (!request.has_header(kCallLengthHeader)) {
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    read([&text](const char* data, std::size_t size) {
      text.append(data, size);
      return true;
    });
    return {body_object(text), std::nullopt};
  }
  DenseInvocation dense(stated_length(request.get_header_value(kCallLengthHeader)), length, check);
  read([&dense](const char* data, std::size_t size) {
    dense.take(data, size);
    return true;
  });
  return {dense.finish(), dense.refusal()};
}

void handle_invoke(const HostRoutes& routes, const httplib::Request& request,
                   httplib::Response& response, const httplib::ContentReader& read) {
  InvocationBody read_body = invocation_body(request, read, routes.check_bytes);
  if (read_body.refusal) return answer_error(response, 200, *read_body.refusal);
  Result<json>& body = read_body.body;
  if (!body) return answer_error(response, 400, body.error().text());
  Result<InvocationHead> head = invocation_head(*body);
  if (!head) return answer_error(response, 400, head.error().text());
  auto args = body->find("args");
  json call_args = json::object();
  if (args != body->end() && !args->is_null()) {
    if (!args->is_object()) return answer_error(response, 400, "\"args\" must be an object");
    call_args = std::move(*args);
  }
  if (!routes.windows.was_created(head->window)) {
    return answer_error(response, 400, "there is no window \"" + head->window + "\"");
  }
  Result<JsonAnswer> answer = routes.invoke(std::move(head->window), std::move(head->cmd),
                                            std::move(call_args));
  if (!answer) return answer_error(response, 200, answer.error().text());
  // Spliced in as text, so that an answer written as JSON text is passed on
  // unchanged and never parsed here.
  answer_text(response, 200, R"({"ok":true,"value":)" + std::move(*answer).text() + "}");
}

void handle_windows(const HostRoutes& routes, httplib::Response& response) {
  json windows = json::object();
  for (const WindowRecord& record : routes.windows.snapshot()) {
    const WindowState& state = record.state;
    windows[record.label] = json{{"visible", state.visible},     {"focused", state.focused},
                                 {"decorated", state.decorated}, {"maximized", state.maximized},
                                 {"minimized", state.minimized}, {"closed", state.closed}};
  }
  answer_json(response, 200, windows);
}

// A dialog answer from the body: nothing when the key is absent, an empty
// optional for null (cancel), else the path.
using DialogAnswer = std::optional<std::optional<std::filesystem::path>>;

Result<DialogAnswer> dialog_answer(const json& body, const char* key) {
  auto value = body.find(key);
  if (value == body.end()) return DialogAnswer{};
  if (value->is_null()) return DialogAnswer{std::optional<std::filesystem::path>{}};
  if (value->is_string() && !value->get<std::string>().empty()) {
    return DialogAnswer{std::filesystem::path(value->get<std::string>())};
  }
  return fail("\"" + std::string(key) + "\" must be a path or null");
}

void handle_dialogs(const HostRoutes& routes, const httplib::Request& request,
                    httplib::Response& response) {
  auto body = request_object(request);
  if (!body) return answer_error(response, 400, body.error().text());
  auto save = dialog_answer(*body, "save");
  auto folder = dialog_answer(*body, "folder");
  if (!save) return answer_error(response, 400, save.error().text());
  if (!folder) return answer_error(response, 400, folder.error().text());
  if (*save) routes.dialogs.set_save_answer(std::move(**save));
  if (*folder) routes.dialogs.set_folder_answer(std::move(**folder));
  answer_done(response);
}

Status apply_clock_request(SettableClock& clock, const json& body) {
  auto now = body.find("now");
  auto advance = body.find("advance");
  auto stop = body.find("stopMonotonic");
  const int given = static_cast<int>(now != body.end()) + static_cast<int>(advance != body.end()) +
                    static_cast<int>(stop != body.end());
  if (given != 1) {
    return fail("give exactly one of \"now\", \"advance\" and \"stopMonotonic\"");
  }
  if (stop != body.end()) {
    if (*stop != true) return fail("\"stopMonotonic\" must be true");
    clock.stop_monotonic();
    return {};
  }
  if (now != body.end()) {
    if (!now->is_string()) return fail("\"now\" must be a text YYYY-MM-DDTHH:MM:SS");
    auto instant = parse_local_time(now->get<std::string>());
    if (!instant) return fail(instant.error());
    clock.fix_wall(*instant);
    return {};
  }
  if (!advance->is_number()) return fail("\"advance\" must be a number of seconds");
  auto step = clock_step_from_seconds(advance->get<double>());
  if (!step) return fail(step.error());
  return clock.advance(*step);
}

void handle_clock(const HostRoutes& routes, const httplib::Request& request,
                  httplib::Response& response) {
  auto body = request_object(request);
  if (!body) return answer_error(response, 400, body.error().text());
  Status applied = apply_clock_request(routes.clock, *body);
  if (!applied) return answer_error(response, 400, applied.error().text());
  answer_done(response);
}

// Sends `body` as it is. The library compresses a plain body for any client
// that accepts it, at brotli's best: that took a browser's page load seconds
// (0.3 s for the largest script alone), for a transfer over the loopback.
// A body of known length from a provider goes out uncompressed.
void answer_as_is(httplib::Response& response, std::vector<std::uint8_t> body,
                  const std::string& content_type) {
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(body));
  response.set_content_provider(
      shared->size(), content_type,
      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(reinterpret_cast<const char*>(shared->data()) + offset, length);
      });
}

void handle_page(const HostRoutes& routes, const httplib::Request& request,
                 httplib::Response& response) {
  ServedAsset asset = routes.serve_page(request.target);
  response.status = asset.status;
  for (const auto& [name, value] : asset.headers) {
    // answer_as_is() below writes the Content-Type header.
    if (name != kContentTypeHeader) response.set_header(name, value);
  }
  answer_as_is(response, std::move(asset.body), asset.content_type);
}

}  // namespace

struct HostServer::Impl {
  httplib::Server server;
  std::string token;
  std::uint16_t port = 0;
  int bound_socket = -1;
  std::thread listener;
  std::atomic<bool> listener_done{false};

  ~Impl() {
    if (listener.joinable()) {
      stop();
    } else if (bound_socket >= 0) {
      close(bound_socket);  // bound but never started: the server would leak it
    }
  }

  void stop() {
    if (!listener.joinable()) return;
    // The server ignores stop() until its loop has begun.
    while (!server.is_running() && !listener_done) std::this_thread::yield();
    server.stop();
    listener.join();
  }
};

HostServer::HostServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HostServer::~HostServer() = default;

Result<std::unique_ptr<HostServer>> HostServer::bind(std::uint16_t port, std::string token) {
  // A peer that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  auto impl = std::make_unique<Impl>();
  impl->token = std::move(token);
  Impl* raw = impl.get();
  impl->server.set_address_family(AF_INET);
  // Address reuse only: port sharing would let another process take our
  // connections. No delay: an answer's head and body go out as two writes,
  // and the body must not wait for the client's delayed acknowledgement
  // (40 ms a response on a kept-alive connection). Accepted connections
  // take the option from this socket.
  impl->server.set_socket_options([raw](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    raw->bound_socket = socket;
  });
  int bound = port == 0 ? impl->server.bind_to_any_port(kLoopbackAddress)
                        : (impl->server.bind_to_port(kLoopbackAddress, port) ? port : -1);
  if (bound <= 0) {
    impl->bound_socket = -1;  // the server has closed it already
    return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  impl->port = static_cast<std::uint16_t>(bound);
  return std::unique_ptr<HostServer>(new HostServer(std::move(impl)));
}

std::string HostServer::origin() const {
  return std::string("http://") + kLoopbackAddress + ":" + std::to_string(impl_->port);
}

void install_host_routes(httplib::Server& server, const std::string& token, HostRoutes routes) {
  // Both run on the request's head, before any of its body is read; a client
  // that asks whether to send its body hears the refusal instead.
  server.set_expect_100_continue_handler(
      [token](const httplib::Request& request, httplib::Response& response) {
        const std::optional<Refusal> refusal = refusal_before_body(request, token);
        if (!refusal) return kContinueStatus;
        answer_and_close(response, *refusal);
        return refusal->status;
      });
  server.set_pre_routing_handler(
      [token](const httplib::Request& request, httplib::Response& response) {
        const std::optional<Refusal> refusal = refusal_before_body(request, token);
        if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
        answer_and_close(response, *refusal);
        return httplib::Server::HandlerResponse::Handled;
      });

  auto shared = std::make_shared<const HostRoutes>(std::move(routes));
  server.Post("/__host/invoke", [shared](const httplib::Request& request, httplib::Response& response,
                                         const httplib::ContentReader& read) {
    handle_invoke(*shared, request, response, read);
  });
  server.Get("/__host/windows",
             [shared](const auto&, auto& response) { handle_windows(*shared, response); });
  server.Post("/__host/dialogs", [shared](const auto& request, auto& response) {
    handle_dialogs(*shared, request, response);
  });
  server.Get("/__host/opened", [shared](const auto&, auto& response) {
    answer_json(response, 200, json(shared->opener.opened()));
  });
  server.Post("/__host/clock", [shared](const auto& request, auto& response) {
    handle_clock(*shared, request, response);
  });
  server.Get("/__host/host-object.js", [](const auto&, auto& response) {
    const std::string_view source = host_object_source();
    answer_as_is(response, std::vector<std::uint8_t>(source.begin(), source.end()), kScriptType);
  });

  const std::string any_host_path = "/__host(/.*)?";
  auto no_such_route = [](const httplib::Request&, httplib::Response& response) {
    answer_error(response, 404, "no such host route");
  };
  server.Get(any_host_path, no_such_route);
  server.Post(any_host_path, no_such_route);
  server.Put(any_host_path, no_such_route);
  server.Patch(any_host_path, no_such_route);
  server.Delete(any_host_path, no_such_route);
  server.Get(".*", [shared](const auto& request, auto& response) {
    handle_page(*shared, request, response);
  });
}

void HostServer::start(HostRoutes routes) {
  httplib::Server& server = impl_->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  install_host_routes(server, impl_->token, std::move(routes));

  impl_->listener = std::thread([impl = impl_.get()] {
    impl->server.listen_after_bind();
    impl->listener_done = true;
  });
}

void HostServer::stop() { impl_->stop(); }

}  // namespace orvane
