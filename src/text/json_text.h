// JSON text written straight into one buffer, byte for byte as the JSON
// library's own writer gives it (dump() for the compact form, dump(2) for the
// pretty one, non-ASCII text as it is), only without its per-character
// output path: the booking document's large texts are written on every save.
//
// Promises:
// - The text equals value.dump() or value.dump(2), for every value a JSON
//   text can hold (binary values, which no JSON text holds, are written as
//   dump() writes them in both forms).
// - A string or object key that is not valid UTF-8 fails with
//   kInvalidUtf8Text, and an array or object nested kMaxStoredDepth deep
//   with kTooDeepText (files/json_file.h), where the library would throw or
//   exhaust the stack; `out` then holds part of the text.
// - The writer never recurses, so no value exhausts the stack.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

enum class JsonForm {
  kCompact,  // no spaces or line breaks
  kPretty,   // two-space indentation, ": " after keys, no line break at the end
};

// Appends the text of `value` in `form` to `out`.
Status append_json_text(std::string& out, const nlohmann::json& value, JsonForm form);

// Appends `number` as dump() writes it: "null" when it is not finite.
void append_json_number(std::string& out, double number);

// Appends `text` as a JSON string, quotes included.
Status append_json_string(std::string& out, std::string_view text);

// The same for a text the caller has checked to be valid UTF-8.
void append_valid_json_string(std::string& out, std::string_view text);

}  // namespace orvane
