// The address of a page request as the two desktop layers hand it to the
// page server: the GTK layer's whole address below its own scheme, and the
// headless host's request target below its origin. Each is cut to its path,
// looked up among the embedded assets (decompressed when found), typed and
// answered; the content type is also judged against the input's own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_provider.h"
#include "assets/asset_server.h"
#include "assets/content_type.h"
#include "assets/embedded_assets.h"
#include "assets/request_path.h"
#include "config/app_config.h"

namespace {

using namespace orvane;

constexpr std::string_view kDesktopOrigin = "orvane://localhost";
constexpr std::string_view kHostOrigin = "http://127.0.0.1:8080";

// Every request is answered: an asset, the main page, or 500 when even that
// is missing (never, with the embedded tables).
void serve_address(std::string_view address, std::string_view origin) {
  static const AssetProvider provider(embedded_asset_tables());
  const ServedAsset answer = serve(provider, request_path_from_address(address, origin),
                                   app_config().content_security_policy, origin);
  if (answer.status != 200 || answer.body.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  serve_address(input, kDesktopOrigin);
  serve_address(std::string(kHostOrigin) + std::string(input), kHostOrigin);
  (void)content_type_for(normalize_request_path(input), std::span<const std::uint8_t>(data, size));
  return 0;
}
