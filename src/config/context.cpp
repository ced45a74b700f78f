/*
 * Assembles the read-only Context from the configuration record, both page permission tables and
 * the moved-in asset provider.
 */
#include "config/context.h"

#include <utility>

namespace orvane {

Context build_context(AssetProvider assets) {
  return Context{
      .config = app_config(),
      .granted_page_commands = granted_page_commands(),
      .denied_page_commands = denied_page_commands(),
      .assets = std::move(assets),
  };
}

}  // namespace orvane
