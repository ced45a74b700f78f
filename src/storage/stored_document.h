// The one reader of a workspace's stored booking document, for the commands
// (booking_store.h) and the backups alike: the document in the workspace's
// database, as compact JSON text (what dump() writes for it), checked on the
// way.
//
// The store's document is read straight into text, which costs about one
// load of the document; it is built whole only for the few stores the text
// load does not serve (a hand-edited extension record, a store written
// before the extension record existed). Such an older store is completed
// from bookings.json with the fields it lacks (db/document_layout.h), the
// same for the commands and the backups.
//
// Promises:
// - The document read passes validate_loaded_document_text or
//   validate_loaded_booking_document (storage/document_validation.h), or the
//   text of the check that failed is the answer.
// - Nothing is written; bookings.json is only read.
// - Nothing here throws, short of running out of memory.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "db/document_layout.h"

namespace orvane {

// What bookings.json completes such a store with: each record's listed
// fields that it lacks (absent or null), from the copy's first record with
// the same id where that one has them; and document members taken whole
// from the copy where it holds an array or object there.
struct FieldsFromCopy {
  std::span<const CollectionFields> record_fields;
  std::span<const std::string_view> members;
};

// All that an older store lacks.
inline constexpr FieldsFromCopy kFieldsOlderStoresLack{.record_fields = kOlderStoreRecordFields,
                                                       .members = kOlderStoreMembers};

// The store's document as compact text, or no value when the store holds
// none. The store's own failures answer its texts (a damaged record, a
// database that cannot be opened); a missing or damaged bookings.json
// completes nothing, and one that cannot be read fails the load with the
// reader's text (kUnreadable), as a save would otherwise lose its fields.
Result<std::optional<std::string>> read_stored_document_text(
    const std::filesystem::path& workspace_folder,
    const FieldsFromCopy& fields_from_copy = kFieldsOlderStoresLack);

// `copy` (bookings.json as read) as compact text, once it passes
// validate_booking_document.
Result<std::string> checked_copy_text(const nlohmann::json& copy);

}  // namespace orvane
