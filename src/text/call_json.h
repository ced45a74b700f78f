// The JSON text of one page call, read in one pass.
//
// A call carries its arguments in the member "args" of its top object. A page
// hands a whole file over as one of those arguments: a JSON array with one
// number per byte. Read as a JSON tree, every number is a value of 16 bytes
// or more, so 50 MB of file cost seconds and gigabytes; such an array is read
// here straight into a binary value instead, one byte per element.
//
// Promises:
// - The answer equals nlohmann::json::parse(text), except that an array that
//   is a direct member of the top object's "args" object and holds only
//   integers 0 to 255 (no fraction, no exponent) is a binary value of those
//   bytes. An array with any other element is read as an ordinary array.
// - A text that is not one JSON value fails with the library's description.
// - A text with arrays and objects nested deeper than kMaxCallDepth fails
//   with kCallTooDeepText (ErrorKind::kCallTooDeep) as soon as the reader
//   gets there. Copying, writing or comparing a value recurses once per
//   level, so no deeper value is ever handed on; no document that a command
//   keeps comes near the limit.
// - Nothing recurses, so no nesting exhausts the stack.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr int kMaxCallDepth = 1024;
inline constexpr const char* kCallTooDeepText = "the call is nested too deeply";

Result<nlohmann::json> parse_call_json(std::string_view text);

// `value` with a binary value turned back into the array of its bytes, for a
// reader that wants the JSON the page sent.
nlohmann::json as_plain_json(nlohmann::json value);

}  // namespace orvane
