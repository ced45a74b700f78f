#include "google/loopback_listener.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace orvane {
namespace {

// Connections waiting to be read share these; a browser opens only a few.
constexpr std::size_t kServerThreads = 4;
// One request per connection, and idle connections dropped after a second,
// so that closing never waits long for a connection the browser holds open.
constexpr std::size_t kRequestsPerConnection = 1;
constexpr time_t kIdleSeconds = 1;
// Answer to a request the consumer never took.
constexpr int kNotTakenStatus = 503;

}  // namespace

struct PendingRequest::Exchange {
  std::string method;
  std::string target;
  std::promise<std::optional<HttpReply>> reply;
  bool answered = false;
};

PendingRequest::PendingRequest(std::shared_ptr<Exchange> exchange)
    : exchange_(std::move(exchange)) {}

PendingRequest::~PendingRequest() {
  if (exchange_ && !exchange_->answered) exchange_->reply.set_value(std::nullopt);
}

const std::string& PendingRequest::method() const { return exchange_->method; }

const std::string& PendingRequest::target() const { return exchange_->target; }

void PendingRequest::answer(HttpReply reply) {
  if (exchange_->answered) return;
  exchange_->answered = true;
  exchange_->reply.set_value(std::move(reply));
}

struct LoopbackListener::State {
  httplib::Server server;
  std::uint16_t port = 0;
  // The listening socket between a successful bind and the serving thread's
  // start, so that a failure in between does not leak it.
  int bound_socket = -1;
  std::thread serving;

  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::shared_ptr<PendingRequest::Exchange>> queue;  // guarded by mutex
  bool closed = false;                                          // guarded by mutex
  bool server_ended = false;                                    // guarded by mutex

  // Queues the request and blocks until the consumer answers it or the
  // listener closes.
  std::optional<HttpReply> hand_over(const httplib::Request& request) {
    auto exchange = std::make_shared<PendingRequest::Exchange>();
    exchange->method = request.method;
    exchange->target = request.target;
    std::future<std::optional<HttpReply>> reply = exchange->reply.get_future();
    {
      std::lock_guard lock(mutex);
      if (closed) return std::nullopt;
      queue.push_back(std::move(exchange));
    }
    arrived.notify_one();
    return reply.get();
  }

  void close() {
    std::deque<std::shared_ptr<PendingRequest::Exchange>> untaken;
    {
      std::lock_guard lock(mutex);
      closed = true;
      untaken.swap(queue);
    }
    for (const auto& exchange : untaken) exchange->reply.set_value(std::nullopt);
    // The server ignores stop() until its loop has begun.
    while (!server.is_running() && !has_ended()) std::this_thread::yield();
    server.stop();
    serving.join();
  }

  bool has_ended() {
    std::lock_guard lock(mutex);
    return server_ended;
  }
};

namespace {

void write_reply(const std::optional<HttpReply>& reply, httplib::Response& response) {
  if (!reply) {
    response.status = kNotTakenStatus;
    return;
  }
  response.status = reply->status;
  for (const auto& [name, value] : reply->headers) response.set_header(name, value);
  response.body = reply->body;
}

// Binds without port sharing: the library's default would let a second
// listener, ours or another program's, take the same port.
void bind_exclusively(httplib::Server& server, int& bound_socket) {
  server.set_address_family(AF_INET);
  server.set_socket_options([&bound_socket](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    bound_socket = socket;
  });
}

int bind(httplib::Server& server, std::uint16_t port) {
  if (port == 0) return server.bind_to_any_port(kLoopbackAddress);
  return server.bind_to_port(kLoopbackAddress, port) ? port : -1;
}

}  // namespace

LoopbackListener::LoopbackListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

LoopbackListener::~LoopbackListener() { state_->close(); }

Result<std::unique_ptr<LoopbackListener>> LoopbackListener::start(std::uint16_t port) {
  // A browser that leaves in the middle of an answer must not end the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  auto state = std::make_unique<State>();
  State* raw = state.get();
  try {
    httplib::Server& server = state->server;
    bind_exclusively(server, state->bound_socket);
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server.set_keep_alive_max_count(kRequestsPerConnection);
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_read_timeout(kIdleSeconds, 0);
    server.set_pre_routing_handler([raw](const httplib::Request& request,
                                         httplib::Response& response) {
      write_reply(raw->hand_over(request), response);
      return httplib::Server::HandlerResponse::Handled;
    });

    const int bound = bind(server, port);
    if (bound <= 0) {
      state->bound_socket = -1;  // the library has closed it already
      return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    state->port = static_cast<std::uint16_t>(bound);
    state->serving = std::thread([raw] {
      raw->server.listen_after_bind();
      {
        std::lock_guard lock(raw->mutex);
        raw->server_ended = true;
      }
      raw->arrived.notify_all();
    });
    state->bound_socket = -1;  // the server owns it from here on
    return std::unique_ptr<LoopbackListener>(new LoopbackListener(std::move(state)));
  } catch (const std::exception& error) {
    if (state->bound_socket >= 0) ::close(state->bound_socket);
    return fail(std::string("cannot start the loopback listener: ") + error.what());
  }
}

std::uint16_t LoopbackListener::port() const { return state_->port; }

Result<std::optional<PendingRequest>> LoopbackListener::next_request(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->arrived.wait_for(lock, timeout,
                           [this] { return !state_->queue.empty() || state_->server_ended; });
  if (!state_->queue.empty()) {
    PendingRequest request(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return std::optional<PendingRequest>(std::move(request));
  }
  if (state_->server_ended) return fail("the loopback listener stopped");
  return std::optional<PendingRequest>();
}

}  // namespace orvane
