// What an automatic backup holds: the booking document as stored, as compact
// JSON text with the keys of every object sorted (what dump() writes).
//
// The store's document is read by the reader load_bookings uses
// (storage/stored_document.h), so that a backup after a save costs about one
// load of the document. A store written before the extension record existed
// is completed from bookings.json with what it lacks, as the load completes
// it (db/document_layout.h); a business whose store holds no document is
// backed up from bookings.json.
//
// The document read from the store is checked against the store's own size
// allowance (storage/compact_size.h), not the save limit: the store gives a
// document back larger than it was saved, and a document that saved must
// also back up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace orvane {

// The document's text, no value when there is nothing to back up (no stored
// document and no bookings.json), or the text of the read or the check that
// failed.
Result<std::optional<std::string>> read_backup_data(const std::filesystem::path& business_folder);

}  // namespace orvane
