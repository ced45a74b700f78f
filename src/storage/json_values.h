// Reading values out of a parsed booking document the way every check reads
// them: an absent member is null, a "whole number" is an integer that fits a
// signed 64-bit value, and two values are equal only when they are of the
// same kind (a whole number never equals a number written with a fraction).
//
// Nothing here recurses, so documents nested arbitrarily deep are safe.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace orvane {

// A null value that lives as long as the program.
const nlohmann::json& json_null();

// The member `key` of `record`; null when `record` is not an object or lacks
// the member. The reference stays valid as long as `record` does.
const nlohmann::json& field(const nlohmann::json& record, std::string_view key);

// The text of `value`, or an empty text when it is not a JSON string.
std::string_view text_or_empty(const nlohmann::json& value);

// Whether `value` is the JSON string `text`.
bool is_text(const nlohmann::json& value, std::string_view text);

// A JSON integer within the signed 64-bit range; none for anything else,
// 30.0 and 3e1 included.
std::optional<std::int64_t> whole_number(const nlohmann::json& value);

// Any JSON number as a 64-bit floating-point value, when it is finite.
std::optional<double> finite_number(const nlohmann::json& value);

// Same type and value: texts byte by byte, whole numbers by value, numbers
// with a fraction by value, arrays element by element, objects key by key.
bool json_equal(const nlohmann::json& left, const nlohmann::json& right);

}  // namespace orvane
