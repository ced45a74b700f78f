// The headless host's requests: a whole connection's bytes (method, path,
// headers, body; up to a few requests kept alive) through the request gate
// and the host's own routes, with its real window model, dialogs, opener,
// clock and page server. Only the command call itself is a stand-in that
// answers what it was given: the dispatcher behind it has a target of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/asset_provider.h"
#include "assets/asset_server.h"
#include "assets/embedded_assets.h"
#include "assets/request_path.h"
#include "config/app_config.h"
#include "fuzz/in_process_http.h"
#include "platform/headless/host_server.h"
#include "platform/headless/scripted_dialogs.h"
#include "platform/headless/settable_clock.h"
#include "platform/headless/window_model.h"

namespace {

using namespace orvane;

constexpr std::string_view kToken =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr std::string_view kOrigin = "http://127.0.0.1:8080";

// A command call answers its own call back; an empty command name fails.
Result<JsonAnswer> answer_call(std::string window, std::string cmd, nlohmann::json args) {
  if (cmd.empty()) return fail("no such command");
  return JsonAnswer(nlohmann::json{{"window", window}, {"cmd", cmd}, {"args", std::move(args)}});
}

// The byte arguments of the stand-in's commands: any key but "refused", of
// at most 64 KiB.
Status check_bytes(const DeclaredBytes& declared) {
  for (const DenseBytes& bytes : declared.named) {
    if (bytes.key == "refused" || bytes.size > (1U << 16)) return fail("refused: " + bytes.key);
  }
  return {};
}

ServedAsset serve_page(std::string_view target) {
  static const AssetProvider provider(embedded_asset_tables());
  const std::string origin(kOrigin);
  return serve(provider, request_path_from_address(origin + std::string(target), origin),
               app_config().content_security_policy, origin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh host for every input: what one connection changes never reaches
  // the next.
  WindowModel windows;
  windows.open(app_config().windows);
  ScriptedDialogs dialogs;
  RecordingOpener opener;
  SettableClock clock;
  fuzz::InProcessServer server;
  install_host_routes(server, std::string(kToken),
                      HostRoutes{.windows = windows,
                                 .dialogs = dialogs,
                                 .opener = opener,
                                 .clock = clock,
                                 .invoke = answer_call,
                                 .check_bytes = check_bytes,
                                 .serve_page = serve_page});
  (void)server.serve_connection(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
