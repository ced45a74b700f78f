/*
 * Runs an HTTPS server on a loopback port with a certificate from a throwaway test authority,
 * answering each request from a per-path script and recording it for the test. start() makes a
 * temporary folder, issues the certificate, writes the authority's file there, and blocks until
 * the listener thread runs; seams() then points the portal's host at that port and trusts that
 * file. Handlers on the server's threads share the scripts, records and stopping flag under one
 * mutex. stop(), also run by the destructor, wakes every stalled reply before stopping the server
 * and joining its thread.
 */
#include "support/fake_portal.h"

#include <stdlib.h>
#include <strings.h>

#include <httplib.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/test_certificates.h"

namespace orvane::testing_support {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kHttpsPort = 443;
constexpr const char* kLoopback = "127.0.0.1";
// The server adds these to a request's headers; the client never sent them.
constexpr std::array<std::string_view, 4> kServerAddedHeaders = {
    "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

// Equal lengths first, so strncasecmp compares every byte of both names.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool added_by_server(std::string_view name) {
  for (std::string_view added : kServerAddedHeaders) {
    if (name == added) return true;
  }
  return false;
}

// Keeps the headers as the client sent them, minus the server-added ones.
RecordedRequest record_of(const httplib::Request& request) {
  RecordedRequest record{request.method, request.path, {}, request.body};
  for (const auto& [name, value] : request.headers) {
    if (!added_by_server(name)) record.headers.emplace_back(name, value);
  }
  return record;
}

ScriptedReply unscripted_reply() {
  ScriptedReply reply;
  reply.status = 404;
  reply.body = R"({"error":"The fake portal has no reply for this path."})";
  return reply;
}

// mkdtemp fills in the XXXXXX in place, so the pattern itself becomes the folder's path.
Result<fs::path> make_temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "orvane-fake-portal-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail("fake portal: no temporary folder");
  return fs::path(pattern);
}

}  // namespace

struct FakePortal::State {
  fs::path folder;
  fs::path ca_file;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread listener;
  std::atomic<bool> listen_ended = false;
  std::uint16_t port = 0;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::map<std::string, ScriptedReply, std::less<>> scripts;
  std::vector<RecordedRequest> requests;

  ~State() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }

  // False when the wait was cut short by stop().
  bool wait_unless_stopping(std::chrono::milliseconds stall) {
    // wait_for with a predicate checks it first, so a zero stall returns at once, and the answer
    // is false once stop() has run.
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, stall, [this] { return stopping; });
  }

  // The request is recorded before any stall, so requests() shows it while its reply still waits;
  // the reply is returned by value, so a later script() for the path leaves it as it was.
  ScriptedReply take_request(const httplib::Request& request) {
    std::lock_guard lock(mutex);
    requests.push_back(record_of(request));
    auto found = scripts.find(request.path);
    return found != scripts.end() ? found->second : unscripted_reply();
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    ScriptedReply reply = take_request(request);
    if (!wait_unless_stopping(reply.stall_before_head)) {
      response.status = 503;
      return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    // Only a reply with a stall after its head or mid-body, a chunked one, or one declaring a
    // length is streamed; an empty body is always sent whole, skipping those stalls.
    const bool streamed = reply.stall_after_head.count() > 0 || reply.stall_mid_body.count() > 0 ||
                          reply.chunked || reply.declared_length.has_value();
    if (!streamed || reply.body.empty()) {
      response.set_content(reply.body, reply.content_type);
      return;
    }
    // e.g. a declared length of 100 with a 60-byte body announces 100; the provider writes 60 and
    // returns false, so the client gets a short body.
    const std::size_t length = reply.declared_length.value_or(reply.body.size());
    const std::string content_type = reply.content_type;  // `reply` moves below
    // The halves go out as chunks and done() ends the stream; a stop or a failed write ends it
    // without done().
    if (reply.chunked) {
      response.set_chunked_content_provider(
          content_type, [this, reply = std::move(reply)](std::size_t, httplib::DataSink& sink) {
            if (!send_body(reply, sink)) return false;
            sink.done();
            return true;
          });
      return;
    }
    response.set_content_provider(
        length, content_type,
        [this, reply = std::move(reply), length](std::size_t offset, std::size_t,
                                                 httplib::DataSink& sink) {
          // The whole body goes in the first call; a shorter one than
          // announced ends the connection.
          return offset == 0 && send_body(reply, sink) && reply.body.size() >= length;
        });
  }

  // The body in two halves with the scripted stalls; false when stopped or
  // the client went away.
  bool send_body(const ScriptedReply& reply, httplib::DataSink& sink) {
    const std::string_view body = reply.body;
    const std::size_t half = body.size() / 2;
    return wait_unless_stopping(reply.stall_after_head) && sink.write(body.data(), half) &&
           wait_unless_stopping(reply.stall_mid_body) &&
           sink.write(body.data() + half, body.size() - half);
  }

  Status serve(const ServerCredentials& credentials) {
    server = std::make_unique<httplib::SSLServer>(credentials.certificate.get(),
                                                  credentials.key.get());
    if (!server->is_valid()) return fail("fake portal: TLS set-up failed");
    // One request per connection, so no worker idles on a kept-alive socket.
    server->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    // Binding before listening makes port() known before start() returns.
    const int bound = server->bind_to_any_port(kLoopback);
    if (bound <= 0) return fail("fake portal: cannot bind 127.0.0.1");
    port = static_cast<std::uint16_t>(bound);
    listener = std::thread([this] {
      server->listen_after_bind();
      listen_ended = true;
    });
    // stop() only takes effect once the server runs.
    while (!server->is_running() && !listen_ended) std::this_thread::yield();
    // listen_after_bind returned before the server ran, so it never served.
    if (listen_ended) return fail("fake portal: the server did not start");
    return {};
  }
};

Result<std::unique_ptr<FakePortal>> FakePortal::start(FakePortalOptions options) {
  // A client that hangs up during a reply must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  auto state = std::make_unique<State>();
  Result<fs::path> folder = make_temp_folder();
  if (!folder) return fail(folder.error());
  state->folder = *folder;
  state->ca_file = *folder / "fake-portal-ca.pem";

  Result<TestCertificateAuthority> authority =
      TestCertificateAuthority::create("Orvane fake portal test CA");
  if (!authority) return fail(authority.error());
  Result<ServerCredentials> credentials =
      authority->issue_server_certificate(options.certificate_host);
  if (!credentials) return fail(credentials.error());
  if (Status written = authority->write_certificate_file(state->ca_file); !written) {
    return fail(written.error());
  }
  if (Status serving = state->serve(*credentials); !serving) return fail(serving.error());
  return std::unique_ptr<FakePortal>(new FakePortal(std::move(state)));
}

FakePortal::FakePortal(std::unique_ptr<State> state) : state_(std::move(state)) {}

FakePortal::~FakePortal() { stop(); }

// Stopping is set under the lock and all waiters woken before the server stops, so stalled
// handlers end (503 before the head, a cut body after) rather than hold up the join. A second call
// has no thread left to join.
void FakePortal::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (state_->server) state_->server->stop();
  if (state_->listener.joinable()) state_->listener.join();
}

// A later script for the same path replaces the earlier one for requests arriving after it.
void FakePortal::script(std::string path, ScriptedReply reply) {
  std::lock_guard lock(state_->mutex);
  state_->scripts.insert_or_assign(std::move(path), std::move(reply));
}

// Returns a copy taken under the lock, so the test can read it while requests keep coming.
std::vector<RecordedRequest> FakePortal::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::uint16_t FakePortal::port() const { return state_->port; }

const std::filesystem::path& FakePortal::ca_file() const { return state_->ca_file; }

NetworkSeams FakePortal::seams() const {
  NetworkSeams seams;
  seams.connect_to = {ConnectTo{std::string(kPortalHost), kHttpsPort, kLoopback, state_->port}};
  seams.ca_file = state_->ca_file;
  return seams;
}

// The first header whose name matches in any case wins; nullopt when none does.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_text_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

}  // namespace orvane::testing_support
