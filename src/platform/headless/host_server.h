// The headless host's HTTP side, bound to 127.0.0.1 only.
//
// Paths under /__host/ are the test interface and answer 403 unless the
// request carries the run's token in X-Host-Token:
//   POST /__host/invoke   {"window","cmd","args"}: runs a page call, answers
//                         {"ok":true,"value":...} or {"ok":false,"error":...},
//                         with a command's finished JSON text as the value
//                         byte for byte;
//                         the window is a created one, closed or not, and
//                         absent or null args count as {}. With the header
//                         X-Call-Length, the body is that many bytes of this
//                         text naming dense byte arguments in "bytes"
//                         (text/call_json.h), then their bytes, each read
//                         straight into its own buffer once `check_bytes`
//                         has passed them; its refusal answers
//                         {"ok":false,"error":...} as a command's would
//   GET  /__host/windows  each window's recorded state, by label
//   POST /__host/dialogs  {"save": path|null, "folder": path|null}; a key
//                         left out keeps its current answer
//   GET  /__host/opened   the addresses the opener was asked to open
//   POST /__host/clock    {"now":"YYYY-MM-DDTHH:MM:SS"} or {"advance":seconds}
//   GET  /__host/host-object.js  the program's host-object script
//                         (platform/host_object.h), which a browser injects
//                         over its own transport to this host's invoke route
// A malformed request answers 400 with {"ok":false,"error":...}, an unknown
// /__host/ path 404; a body nested deeper than a page call may be
// (kMaxCallDepth) answers 400 with kCallTooDeepText. Every other GET is a page
// request, answered with the status, headers and body that the page server
// gives. Before any body is read, request_gate.h's rules refuse a request (a
// missing token, no stated length, more than kMaxRequestBytes) and close its
// connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assets/asset_server.h"
#include "base/json_answer.h"
#include "base/result.h"
#include "platform/desktop.h"
#include "platform/headless/host_token.h"
#include "platform/headless/scripted_dialogs.h"
#include "platform/headless/settable_clock.h"
#include "platform/headless/window_model.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace orvane {

// What the routes act on. Everything here must stay alive until stop().
struct HostRoutes {
  WindowModel& windows;
  ScriptedDialogs& dialogs;
  RecordingOpener& opener;
  SettableClock& clock;
  // Runs `cmd` as a page of the created window `window` would, and blocks
  // until it answers.
  std::function<Result<JsonAnswer>(std::string window, std::string cmd, nlohmann::json args)>
      invoke;
  // Judges the dense byte arguments an invocation names before any buffer
  // for them is made.
  DeclaredBytesCheck check_bytes;
  // The answer to a page request for `target` (the path and query as sent).
  std::function<ServedAsset(std::string_view target)> serve_page;
};

// Puts the gate and every route above on `server`, answering for `routes`.
// HostServer::start does this to its own server; the request fuzzer does it
// to a server that reads its requests from memory.
void install_host_routes(httplib::Server& server, const std::string& token, HostRoutes routes);

class HostServer {
 public:
  // Binds 127.0.0.1:`port` (0: a free port chosen by the system) so that no
  // other listener can share the port. Connections wait in the backlog until
  // start().
  static Result<std::unique_ptr<HostServer>> bind(std::uint16_t port, std::string token);
  // Stops the server if it is still running.
  ~HostServer();

  HostServer(const HostServer&) = delete;
  HostServer& operator=(const HostServer&) = delete;

  // "http://127.0.0.1:PORT", the pages' origin.
  std::string origin() const;

  // Starts answering on a thread pool of its own. Called once.
  void start(HostRoutes routes);
  // Stops accepting, waits for the requests in progress and joins the
  // threads. Requests still waiting for a command must be released first.
  void stop();

 private:
  struct Impl;
  explicit HostServer(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
