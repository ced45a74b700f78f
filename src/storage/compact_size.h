// The size of a booking document written as compact JSON (no spaces, no line
// breaks), measured without writing it, and the storage limit it must meet.
//
// The storage limit. The store gives a document back in a larger form than
// the one it was handed: every record carries every key the store keeps
// (null or the column's default where the record had none), amounts come
// back as numbers with a fraction ("0" becomes "0.0"), a client's pass code
// is kept twice (as `passCode` and as `cardCode`), and `roles`, `roleColors`
// and `waitlist` are always present. So that whatever is taken in can be
// loaded and handed back unchanged, a document taken in (a save, an import,
// a restore) is measured in its canonical size: its compact size without
// those additions, whichever form it comes in. The canonical size is never
// above the compact size, and the store's form of a document never measures
// more than the document did.
//
// A document about to be saved must also meet the limit in the store's form
// (stored_document_size): a record sent with only its id comes back with
// every key the store keeps, over twenty times larger. So every document the
// store holds loads within kStorageLimitBytes, saves back unchanged and fits
// an automatic backup; a document sent in the store's form measures the same
// both ways.
//
// A document read back from the store is checked more cheaply, from its text
// alone, against stored_document_size_limit, which admits also what stores
// written before the store's form was bounded may hold: it adds to
// kStorageLimitBytes what the store can have added:
//   - kStoredDocumentAllowance once, for the three top-level members;
//   - kStoredRecordAllowance per record of `appointments`, `clients`,
//     `staff` and `services`: more than the compact size of the widest
//     record the store builds with every key at its default or null and
//     every amount at the longest number text (24 bytes);
//   - the compact size of every client's `cardCode` text, the second copy
//     of the pass code.
// The allowance grows with the records because the store's additions do (an
// empty-looking record comes back about thirty times larger). Keys the store
// does not keep only shrink the document, and sorting changes no size.
#pragma once

#include <cstddef>
#include <span>
#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr std::size_t kStorageLimitBytes = 10'000'000;
inline constexpr std::size_t kStoredDocumentAllowance = 256;
inline constexpr std::size_t kStoredRecordAllowance = 512;

// The length in bytes of value.dump(): the compact JSON text the store and
// the page bridge write, with non-ASCII text as it is. Walks the value once
// without building the text and without recursion. Fails with the JSON
// writer's texts (files/json_file.h) where writing would fail: a text that
// is not valid UTF-8, or nesting deeper than kMaxStoredDepth.
Result<std::size_t> compact_json_size(const nlohmann::json& value);

// compact_json_size less what the store adds on its own: in each record of
// `appointments`, `clients`, `staff` and `services`, members under a key the
// store keeps that are null or hold their column's default
// (db/document_layout.h), a client's
// `cardCode` equal to its `passCode`, and the fraction of a whole amount
// (10.0 counts as 10); at the top, `roles`, `roleColors` and `waitlist`
// when null or empty. Fails as compact_json_size does.
Result<std::size_t> canonical_document_size(const nlohmann::json& document);

// The compact size of `document` as the store answers it once
// save_document has stored it (load_document's dump()), measured without
// storing or writing it: every record of the four collections with all its
// columns' keys at their stored values and, when it has a text id, all its
// collection's extra keys; `settings`, `roles`, `roleColors` and `waitlist`
// as given ({} or [] when missing). Exact for a document that passes the
// shape checks and whose records have distinct ids (save_document refuses
// others). Fails as compact_json_size does.
Result<std::size_t> stored_document_size(const nlohmann::json& document);

// The most compact bytes that `stored_document`, as read back from the
// store, may have when the document that was saved met kStorageLimitBytes.
std::size_t stored_document_size_limit(const nlohmann::json& stored_document);

// The same, from what it depends on: the number of records of the four
// collections, and each client's stored `cardCode` value.
std::size_t stored_document_size_limit(std::size_t records,
                                       std::span<const nlohmann::json* const> card_codes);

}  // namespace orvane
