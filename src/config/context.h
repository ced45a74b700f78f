// The application context: everything the desktop layer needs from the fixed
// configuration, built once at start and read-only afterwards.
#pragma once

#include <span>

#include "assets/asset_provider.h"
#include "config/app_config.h"
#include "config/page_permissions.h"

namespace orvane {

struct Context {
  const AppConfig& config;
  std::span<const PermissionRow> granted_page_commands;
  std::span<const PermissionRow> denied_page_commands;
  AssetProvider assets;
};

// Gathers the configuration record, the page permissions and the asset
// provider. Built from constants only, so it has no failure of its own.
Context build_context(AssetProvider assets);

}  // namespace orvane
