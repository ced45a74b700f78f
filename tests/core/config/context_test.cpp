// The context joins the configuration to the embedded pages: the pages the
// windows open must exist, and they must be served under the configured
// policy widened by the script hashes.
#include "config/context.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_server.h"
#include "assets/embedded_assets.h"

namespace orvane {
namespace {

// Returns the first header whose name matches exactly, case included, or an empty string, so the
// find checks fail and print the policy.
std::string header(const ServedAsset& served, std::string_view name) {
  for (const auto& [key, value] : served.headers) {
    if (key == name) return value;
  }
  return {};
}

TEST(ContextTest, EveryWindowPageIsEmbedded) {
  const Context context = build_context(AssetProvider(embedded_asset_tables()));
  for (const WindowDefinition& window : context.config.windows) {
    // Window URLs are relative, while asset keys begin with "/".
    const std::string key = "/" + std::string(window.url);
    EXPECT_TRUE(context.assets.asset_body(key).has_value()) << key;
  }
}

TEST(ContextTest, PagesCarryTheConfiguredPolicyWidenedByScriptHashes) {
  const Context context = build_context(AssetProvider(embedded_asset_tables()));
  const ServedAsset served = serve(context.assets, "/splash.html",
                                   context.config.content_security_policy,
                                   "orvane://localhost");
  ASSERT_EQ(served.status, 200);
  const std::string policy = header(served, "Content-Security-Policy");
  // The hashes are added after the configured script-src sources, which stay in place.
  EXPECT_NE(policy.find("script-src 'self' 'unsafe-inline' 'sha256-"), std::string::npos)
      << policy;
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("connect-src ipc: http://orvane.localhost"), std::string::npos) << policy;
}

TEST(ContextTest, CarriesTheWholePermissionGrant) {
  const Context context = build_context(AssetProvider(embedded_asset_tables()));
  // The same 92 grants that the page permissions table holds.
  EXPECT_EQ(context.granted_page_commands.size(), 92u);
  EXPECT_TRUE(context.denied_page_commands.empty());
}

}  // namespace
}  // namespace orvane
