// The JSON texts the store keeps in its settings rows, and the checks that
// let every stored value be written, read back and serialised again without
// failing.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

// Fails with the stored-files' texts for invalid UTF-8 (kInvalidUtf8Text) in
// any string or object key, or for nesting deeper than kMaxStoredDepth
// (kTooDeepText). A value that passes can be copied and serialised without
// exhausting the stack or throwing.
Status check_storable(const nlohmann::json& value);

// The value of a stored record's text, or no value when the text is not one
// JSON value or would not pass check_storable.
std::optional<nlohmann::json> parse_stored_record(std::string_view text);

// The member `key` of the record parse_stored_record would give: no value when
// it would give none; null when the record is no object or lacks the member
// (an object holding the key twice gives the later value, as the parser
// does). Only that member is built, so a small member of a large record
// costs little more than checking the record's text.
std::optional<nlohmann::json> parse_stored_member(std::string_view text, std::string_view key);

}  // namespace orvane
