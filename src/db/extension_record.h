// The extension record: the document's `roles`, `roleColors` and `waitlist`,
// and per collection a map from record id to the record's extra keys
// (document_layout.h). A save writes its text straight from the document,
// and a load reads it straight into the records read from the tables: for a
// large document a JSON object of the record in between costs more to build
// and free than the writing or reading itself.
//
// The text a save writes is exactly the compact JSON of this object (keys
// sorted, as for every untyped JSON object of the core):
//   `roles`, `roleColors`, `waitlist`: the document's member, whatever its
//     type; [], {} and [] when it has none;
//   `staffMeta`, `serviceMeta`, `clientMeta`, `appointmentMeta`: for each
//     record of the collection's array (none when it is missing or no
//     array) with a text `id`, that id to an object holding every extra key
//     of the collection: the record's value, or null when it lacks the key.
//     A later record with the same id replaces an earlier one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "db/document_layout.h"

namespace orvane {

// Fails as append_json_text (text/json_text.h) does for a value it writes.
// Every value lies as deep in the record as in the document, so a document
// that passes check_storable always gives its record, and the record passes
// check_storable too.
Result<std::string> extension_record_text(const nlohmann::json& document);

// The record's members a load takes whole; each absent when the record lacks
// it.
struct ExtensionMembers {
  std::optional<nlohmann::json> roles;
  std::optional<nlohmann::json> role_colors;
  std::optional<nlohmann::json> waitlist;
};

// Merges the record `text` into `collections`, the record arrays of
// kCollectionLayouts in its order as read from the tables (objects with text
// ids): for each record, the entry under its id in its collection's map,
// when that entry is an object, gives the record every extra key it holds,
// with whatever value. Keys and members given twice count as the library's
// parser reads them (the later wins). Where a table repeats an id (only a
// table of another layout can), the first record takes the entry's values
// and the later ones its keys with null, each entry serving one record.
// Answers no value when the text is not a record parse_stored_record would
// give; `collections` may then be merged in part.
std::optional<ExtensionMembers> merge_extension_record(
    std::string_view text, std::span<nlohmann::json, kCollectionLayouts.size()> collections);

}  // namespace orvane
