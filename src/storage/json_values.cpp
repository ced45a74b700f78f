/*
 * Reads JSON values without throwing on a wrong type. field falls back to one shared null, and
 * whole_number and finite_number answer none for values that do not fit. json_equal compares
 * integers by value whatever their signedness. It walks nested values with an explicit stack, so
 * deep documents cannot exhaust the call stack. An integer never equals a float, so 1 and 1.0
 * differ.
 */
#include "storage/json_values.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using nlohmann::json;

// Both in the signed range compare as int64. Both beyond it must be large unsigned values and
// compare as uint64. One in and one out are unequal.
bool whole_numbers_equal(const json& left, const json& right) {
  const std::optional<std::int64_t> a = whole_number(left);
  const std::optional<std::int64_t> b = whole_number(right);
  if (a && b) return *a == *b;
  // Beyond the signed range only unsigned values remain.
  return !a && !b && left.get<std::uint64_t>() == right.get<std::uint64_t>();
}

// Compares two values without looking into their children; `children_equal`
// is left to the caller, which queues the children of arrays and objects.
bool same_scalar_or_shape(const json& left, const json& right) {
  if (left.is_number_integer() || right.is_number_integer()) {
    return left.is_number_integer() && right.is_number_integer() &&
           whole_numbers_equal(left, right);
  }
  if (left.type() != right.type()) return false;
  switch (left.type()) {
    case json::value_t::array:
    case json::value_t::object:
      // Only the sizes are compared here; json_equal queues the children.
      return left.size() == right.size();
    case json::value_t::number_float:
      return left.get<double>() == right.get<double>();
    default:
      return left == right;  // null, boolean, string, binary: leaves
  }
}

}  // namespace

const json& json_null() {
  // Static, so the reference that field returns stays valid.
  static const json kNull;
  return kNull;
}

const json& field(const json& record, std::string_view key) {
  if (!record.is_object()) return json_null();
  const auto found = record.find(key);
  return found == record.end() ? json_null() : *found;
}

std::string_view text_or_empty(const json& value) {
  const auto* text = value.get_ptr<const json::string_t*>();
  return text == nullptr ? std::string_view() : std::string_view(*text);
}

bool is_text(const json& value, std::string_view text) {
  return value.is_string() && text_or_empty(value) == text;
}

// An unsigned value above the int64 maximum gives none, as does any float, even 3.0.
std::optional<std::int64_t> whole_number(const json& value) {
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> finite_number(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const auto number = value.get<double>();
  // Rejects infinities and NaN.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

bool json_equal(const json& left, const json& right) {
  // Most comparisons are of texts and numbers: no stack for them.
  if (!left.is_structured() || !right.is_structured()) return same_scalar_or_shape(left, right);
  std::vector<std::pair<const json*, const json*>> pending{{&left, &right}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    if (!same_scalar_or_shape(*a, *b)) return false;
    if (a->is_array()) {
      // The sizes were already found equal, so (*b)[i] exists.
      for (std::size_t i = 0; i < a->size(); ++i) pending.emplace_back(&(*a)[i], &(*b)[i]);
    } else if (a->is_object()) {
      for (const auto& [key, value] : a->get_ref<const json::object_t&>()) {
        // The counts are equal and every key of `a` is found in `b`, so both have the same keys.
        const auto found = b->find(key);
        if (found == b->end()) return false;
        pending.emplace_back(&value, &*found);
      }
    }
  }
  return true;
}

}  // namespace orvane
