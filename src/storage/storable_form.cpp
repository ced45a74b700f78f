#include "storage/storable_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "db/document_layout.h"
#include "storage/document_validation.h"
#include "storage/json_values.h"

namespace orvane {
namespace {

using nlohmann::json;

// The widest magnitude a whole-number column takes: within the signed
// 64-bit range, with room for rounding.
constexpr double kWholeNumberBound = 9.2e18;

std::string_view without_surrounding_spaces(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\n\r";
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// A JSON number, or a text that reads as one, when it is finite.
std::optional<double> numeric_reading(const json& value) {
  if (value.is_number()) return finite_number(value);
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = without_surrounding_spaces(text_or_empty(value));
  double number = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number;
}

std::optional<json> storable_whole_number(const json& value) {
  if (whole_number(value)) return value;
  const std::optional<double> number = numeric_reading(value);
  if (!number || std::fabs(*number) > kWholeNumberBound) return std::nullopt;
  return json(static_cast<std::int64_t>(std::llround(*number)));
}

std::optional<json> storable_number(const json& value) {
  if (finite_number(value)) return value;
  const std::optional<double> number = numeric_reading(value);
  if (!number) return std::nullopt;
  return json(*number);
}

// Gives the column `key` of `record` its storable value, or leaves it out.
void store_number_column(json& record, std::string_view key, ColumnKind kind) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return;
  const std::optional<json> storable =
      kind == ColumnKind::kWholeNumber ? storable_whole_number(*found) : storable_number(*found);
  if (storable) {
    *found = *storable;
  } else {
    record.erase(found);
  }
}

// Text ids stay, other given ids become their JSON text, and records without
// one get the lowest "imported-<n>" that no other record of the collection has.
void give_text_ids(json& records) {
  std::unordered_set<std::string> taken;
  for (json& record : records) {
    json& id = record["id"];
    if (!id.is_null() && !id.is_string()) id = id.dump();
    if (id.is_string()) taken.insert(id.get<std::string>());
  }
  std::size_t next = 1;
  for (json& record : records) {
    json& id = record["id"];
    if (!id.is_null()) continue;
    while (taken.contains(kImportedIdPrefix + std::to_string(next))) ++next;
    id = kImportedIdPrefix + std::to_string(next++);
  }
}

Status make_storable(json& records, const CollectionLayout& layout) {
  if (!records.is_array()) return {};
  for (json& record : records) {
    if (!record.is_object()) return fail(kInvalidBookingDataText);
    for (const ColumnLayout& column : layout.columns) {
      if (column.kind == ColumnKind::kWholeNumber || column.kind == ColumnKind::kNumber) {
        store_number_column(record, column.source, column.kind);
      }
    }
  }
  give_text_ids(records);
  return {};
}

}  // namespace

Result<json> storable_form(json document) {
  if (!document.is_object()) return document;
  for (const CollectionLayout& layout : kCollectionLayouts) {
    const auto records = document.find(layout.collection);
    if (records == document.end()) continue;
    if (Status storable = make_storable(*records, layout); !storable) return fail(storable.error());
  }
  return document;
}

}  // namespace orvane
