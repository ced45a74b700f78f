// Read-only access to the asset tables: whole decompressed bodies by asset
// key, and the hash sources that belong to a page.
//
// The provider keeps no state between calls and caches nothing: every call
// decompresses into a buffer of its own, so any thread may call it at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/asset_tables.h"

namespace orvane {

class AssetProvider {
 public:
  // Views `tables`; the storage they view must outlive the provider.
  explicit AssetProvider(const AssetTables& tables);

  // The decompressed body of the asset under `key`; nothing when the key is
  // not in the table or its stored body does not decompress.
  std::optional<std::vector<std::uint8_t>> asset_body(std::string_view key) const;

  // The whole script hash list, then the page's own list (nothing more when
  // the page has no entry in the page hash table).
  std::vector<HashSource> page_hash_sources(std::string_view key) const;

 private:
  AssetTables tables_;
};

}  // namespace orvane
