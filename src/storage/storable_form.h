// The form in which the store takes over a booking document that did not
// come from the pages: a bookings.json copy written by an older installation
// or carried over from a legacy folder, imported into an empty store.
//
// A save refuses a record the store cannot keep as sent
// (validate_document_to_save); such a copy is taken over instead, each of
// those values in the closest form a table row keeps. The extension record
// holds only the keys no column holds (db/document_layout.h), so it cannot
// carry a column's value as it was written; the rules, per record of
// `appointments`, `clients`, `staff` and `services`:
//   - `id`: a text stays; any other value becomes its compact JSON text (17
//     becomes "17"); a missing or null id becomes "imported-<n>", the lowest
//     n no other record of the collection has. The record thus keeps its
//     extension entry, which is filed under its id, and no two records
//     share the id "".
//   - `duration` (a column of whole minutes): a whole number stays; a number
//     with a fraction, or a text that reads as a number, becomes the nearest
//     whole number (30.0 and "30" become 30, 30.5 becomes 31).
//   - `price`, `deposit`: a finite number stays; a text that reads as a
//     finite number becomes that number ("10" becomes 10).
//   - A duration, price or deposit with no numeric reading ("ten", true, [],
//     a number beyond the column's range) is left out, so that the column's
//     default applies as for a missing one (60 minutes, 0). No column can
//     hold it, and an amount that is no number means nothing to the pages.
//   - Absent and null values stay as they are.
// A text "reads as a number" when, without surrounding spaces, it is a
// decimal number as std::from_chars reads one ("10", "-2.5", "1e3").
// The copy itself is never changed by the import, and a legacy folder keeps
// its own copy for good.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

// The prefix of the ids given to records that had none.
inline constexpr const char* kImportedIdPrefix = "imported-";

// `document` in its storable form. Fails with kInvalidBookingDataText when
// a record of the four collections is not an object: no row can hold it, so
// the copy is left out of the store and served as it is. Changes nothing
// else: collections that are not arrays, other keys and other members stay.
Result<nlohmann::json> storable_form(nlohmann::json document);

}  // namespace orvane
