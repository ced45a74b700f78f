/*
 * Turns one record's JSON members into the values a collection's columns store. ColumnSources
 * finds each column's source and legacy members in one lookup per record. The stored_* functions
 * then take a member's value when its JSON type fits the column's kind, and the column's default
 * otherwise.
 */
#include "db/column_values.h"

#include <limits>
#include <optional>

namespace orvane {
namespace {

using nlohmann::json;

const json::string_t* as_text(const json* value) {
  // The pointer refers into the record, so a view made from it lasts only as long as the record.
  return value != nullptr && value->is_string() ? &value->get_ref<const json::string_t&>()
                                                : nullptr;
}

// A number written without fraction or exponent, within the signed 64-bit
// range; the parser keeps exactly those as integers.
std::optional<std::int64_t> whole_number_of(const json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    // Non-negative integers are held unsigned, so this caps them at the signed maximum.
    // 9223372036854775807 is kept and 9223372036854775808 gives nullopt.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  // Floats and every non-number give nullopt, so 3.0 takes the column's default.
  return std::nullopt;
}

}  // namespace

// legacy_at_ is declared before keys_, so it already exists when sources_of fills it during
// keys_'s initialisation. found_ has one slot per key.
ColumnSources::ColumnSources(const CollectionLayout& layout)
    : keys_(sources_of(layout, legacy_at_)), lookup_(keys_), found_(keys_.size()) {}

std::vector<std::string_view> ColumnSources::sources_of(const CollectionLayout& layout,
                                                        std::vector<std::size_t>& legacy_at) {
  std::vector<std::string_view> keys;
  for (const ColumnLayout& column : layout.columns) keys.push_back(column.source);
  for (const ColumnLayout& column : layout.columns) {
    // Source keys take indices 0 to n-1 and legacy keys are appended after them. With columns a
    // (legacy x) and b, the keys are a, b, x and legacy_at is 2, kNone.
    legacy_at.push_back(column.legacy_source.empty() ? kNone : keys.size());
    if (!column.legacy_source.empty()) keys.push_back(column.legacy_source);
  }
  return keys;
}

std::string_view stored_text(const ColumnLayout& column, const json* value,
                             const json* legacy_value) {
  const json::string_t* text = as_text(value);
  // The legacy member is used only when the main one holds no text.
  if (text == nullptr) text = as_text(legacy_value);
  return text != nullptr ? std::string_view(*text) : column.text_default;
}

std::int64_t stored_whole_number(const ColumnLayout& column, const json* value) {
  return whole_number_of(value).value_or(column.integer_default);
}

double stored_number(const json* value) {
  // Any JSON number, integer or float, becomes a double; anything else gives 0.0 rather than a
  // column default.
  return value != nullptr && value->is_number() ? value->get<double>() : 0.0;
}

bool stored_flag(const ColumnLayout& column, const json* value) {
  if (value != nullptr && value->is_boolean()) return value->get<bool>();
  // Any nonzero integer_default counts as true.
  return column.integer_default != 0;
}

}  // namespace orvane
