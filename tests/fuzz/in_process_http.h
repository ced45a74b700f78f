// An HTTP server of the library both loopback listeners use, fed its
// connection from memory instead of a socket: each request is parsed,
// gated, routed and answered as it would be on a real connection, and the
// bytes written back are kept. No socket is opened.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace orvane::fuzz {

// One connection's bytes: what the client sent, and what it is answered.
class MemoryConnection final : public httplib::Stream {
 public:
  explicit MemoryConnection(std::string_view sent) : unread_(sent) {}

  bool is_readable() const override { return !unread_.empty(); }
  bool is_writable() const override { return true; }

  ssize_t read(char* into, std::size_t size) override {
    const std::size_t count = std::min(size, unread_.size());
    std::memcpy(into, unread_.data(), count);
    unread_.remove_prefix(count);
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* from, std::size_t size) override {
    written_.append(from, size);
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8080;
  }
  // No descriptor: anything that tried to use one would fail at once.
  socket_t socket() const override { return -1; }

  bool fully_read() const { return unread_.empty(); }
  const std::string& written() const { return written_; }

 private:
  std::string_view unread_;
  std::string written_;
};

// A handler that throws would be answered 500 by the library and never seen:
// here it ends the run, so that the fuzzer reports it.
class InProcessServer : public httplib::Server {
 public:
  InProcessServer() {
    set_exception_handler([](const httplib::Request&, httplib::Response&,
                             std::exception_ptr error) { std::rethrow_exception(error); });
  }

  // At most this many requests are read from one connection, as a kept-alive
  // connection would send them one after another.
  static constexpr int kMaxRequestsPerConnection = 4;

  // Serves `sent` as one connection until it ends, the server closes it or
  // the request limit is reached; answers everything written back.
  std::string serve_connection(std::string_view sent) {
    MemoryConnection connection(sent);
    for (int request = 1; request <= kMaxRequestsPerConnection && !connection.fully_read();
         ++request) {
      bool closed = false;
      const bool last = request == kMaxRequestsPerConnection;
      if (!process_request(connection, last, closed, nullptr) || closed) break;
    }
    return connection.written();
  }
};

}  // namespace orvane::fuzz
