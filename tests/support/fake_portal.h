// A stand-in for the account portal: an HTTPS server on 127.0.0.1 with a
// certificate from a test authority made when it starts, replies scripted
// per path, and a record of every request it received.
//
// Clients reach it through its seams(): the portal's real https address is
// mapped onto the fake's port and the fake's authority is trusted, so the
// certificate and host-name checks run as they do against the real portal.
//
// Thread-safe: tests script and read the record while requests are served.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "config/app_config.h"
#include "portal/network_seams.h"

namespace orvane::testing_support {

struct ScriptedReply {
  int status = 200;
  std::string body;  // sent as it stands, valid JSON or not
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Waits before anything of the reply is sent.
  std::chrono::milliseconds stall_before_head{0};
  // Waits after the status line and headers, before a non-empty body.
  std::chrono::milliseconds stall_after_head{0};
  // Waits after the first half of the body, before the rest.
  std::chrono::milliseconds stall_mid_body{0};
  // Sent in chunks, without Content-Length.
  bool chunked = false;
  // Announced instead of the body's length; when larger, the connection is
  // dropped after the body (a reply cut short).
  std::optional<std::size_t> declared_length;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  // As the client sent them, in the server's order of names.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of the header `name`, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

struct FakePortalOptions {
  // The DNS name the server certificate is issued for.
  std::string certificate_host = std::string(kPortalHost);
};

class FakePortal {
 public:
  // Makes a fresh authority and server certificate, binds a free port on
  // 127.0.0.1 and serves until stop() or destruction.
  static Result<std::unique_ptr<FakePortal>> start(FakePortalOptions options = {});

  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;
  ~FakePortal();

  // Every later request to `path` (any method) gets `reply`. Unscripted paths
  // get 404 with a JSON error.
  void script(std::string path, ScriptedReply reply);

  // Every request received so far, in order of arrival.
  std::vector<RecordedRequest> requests() const;

  std::uint16_t port() const;
  // The PEM file of the fake's authority.
  const std::filesystem::path& ca_file() const;
  // kPortalHost:443 mapped to this server, and its authority trusted.
  NetworkSeams seams() const;

  // Stops serving; wakes any scripted stall. Safe to call more than once.
  void stop();

 private:
  struct State;

  explicit FakePortal(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace orvane::testing_support
