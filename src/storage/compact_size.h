// The size of a booking document written as compact JSON (no spaces, no line
// breaks), measured without writing it, and the storage limit it must meet.
//
// The storage limit and its margin. A document handed to the store must be
// at most kStorageLimitBytes as compact JSON. The store gives it back in a
// larger form: every record carries every key the store keeps (null or the
// column's default where the record had none), amounts come back as numbers
// with a fraction ("0" becomes "0.0"), a client's pass code is kept twice
// (as `passCode` and as `cardCode`), and `roles`, `roleColors` and
// `waitlist` are always present. A document read back from the store is
// therefore measured against stored_document_size_limit, which adds to
// kStorageLimitBytes what the store can have added:
//   - kStoredDocumentAllowance once, for the three top-level members;
//   - kStoredRecordAllowance per record of `appointments`, `clients`,
//     `staff` and `services`: more than the compact size of the widest
//     record the store builds with every key at its default or null and
//     every amount at the longest number text (24 bytes);
//   - the compact size of every client's `cardCode` text, the second copy
//     of the pass code.
// Why a margin and not a lower save limit: a document of exactly
// kStorageLimitBytes must save, and whatever saves must load again. The
// allowance grows with the records because the store's additions do (an
// empty-looking record comes back about thirty times larger), so no fixed
// factor would be both safe and still a limit. Keys the store does not keep
// only shrink the document, and sorting changes no size.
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

// The most compact bytes that `stored_document`, as read back from the
// store, may have when the document that was saved met kStorageLimitBytes.
std::size_t stored_document_size_limit(const nlohmann::json& stored_document);

// The same, from what it depends on: the number of records of the four
// collections, and each client's stored `cardCode` value.
std::size_t stored_document_size_limit(std::size_t records,
                                       std::span<const nlohmann::json* const> card_codes);

}  // namespace orvane
