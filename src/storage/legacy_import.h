// The import of a workspace's JSON copy into its database: a workspace
// folder may hold the booking document as bookings.json (the copy every save
// writes, or a file carried over from an older installation) while its
// database holds none. migrate_legacy_document stores that copy, so that the
// database becomes the document's source.
//
// Promises:
// - The copy is only read: it is never changed, moved or deleted.
// - A copy is stored only when the database holds no document and the copy
//   passes validate_booking_document (shape, customer fields, size limit).
//   It is stored in its storable form (storable_form.h): values a save
//   would refuse because a column cannot keep them as written (a text
//   price, a missing id) take the closest form the store keeps. A copy that
//   is missing, unreadable, damaged, invalid, holds a record that is not an
//   object, or is refused by the store leaves the database without a
//   document; since nothing was stored, the next call tries again.
// - Without a copy the database is not even opened, so no file appears.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace orvane {

// Stores `workspace_folder`/bookings.json in `database` when the database
// holds no document. Fails only when the database cannot be opened or read
// (the store's text); every fault of the copy answers success.
Status migrate_legacy_document(const std::filesystem::path& database,
                               const std::filesystem::path& workspace_folder);

}  // namespace orvane
