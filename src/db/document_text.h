// The booking document loaded straight into its compact JSON text, for a
// load that hands the document on as text. For a large document, building
// the document as a tree of JSON values and freeing it costs several times
// more than reading its rows; this load builds only the few values its
// caller checks.
//
// Promises:
// - The text is byte for byte load_document(...)->dump() (document_store.h):
//   the same document, keys in the same order, numbers in the same form.
// - It fails where load_document fails, with the same texts and kinds, and
//   answers no document where load_document answers none; it never writes.
// - Its parser is a little stricter than load_document's: an extension
//   record with a leading byte order mark or an integer beyond 64 bits,
//   which only a hand-edited store can hold, fails with kDamagedFileText
//   (ErrorKind::kDamagedStore).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "db/document_layout.h"
#include "db/sqlite_handles.h"

namespace orvane {

// Per collection of kCollectionLayouts, in its order: the record keys (a
// column's key or an extra key) whose values the load keeps for the caller.
using KeptKeys = std::array<std::span<const std::string_view>, kCollectionLayouts.size()>;

struct StoredDocumentText {
  std::string text;
  nlohmann::json settings;  // the document's `settings`
  nlohmann::json waitlist;  // the document's `waitlist`
  // Per collection: for each record in the document's order, its value
  // under each kept key in the order asked, null where it lacks the key.
  std::array<std::vector<nlohmann::json>, kCollectionLayouts.size()> kept;
  std::array<std::size_t, kCollectionLayouts.size()> record_counts{};
  // Stores written before the extension record existed have none.
  bool has_extension_record = false;
};

Result<std::optional<StoredDocumentText>> load_document_text(Connection& connection,
                                                             const KeptKeys& kept);
Result<std::optional<StoredDocumentText>> load_document_text(const std::filesystem::path& database,
                                                             const KeptKeys& kept);

}  // namespace orvane
