#include "storage/compact_size.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/column_values.h"
#include "db/document_layout.h"
#include "db/document_members.h"
#include "files/json_file.h"
#include "storage/json_values.h"
#include "text/json_text.h"
#include "text/record_members.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr std::size_t kNullSize = 4;  // "null"

// Bytes one ASCII character takes inside a written JSON string.
std::size_t escaped_ascii_size(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t':
      return 2;
    default:
      return c < 0x20 ? 6 : 1;  // other control characters as \u00XX
  }
}

// The written size of a JSON string, quotes included; none when it is not
// valid UTF-8.
std::optional<std::size_t> string_size(std::string_view text) {
  std::size_t size = 2;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    // Most characters are written as they are; only those take the switch.
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++size;
      ++at;
      continue;
    }
    if (c < 0x80) {
      size += escaped_ascii_size(c);
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return std::nullopt;
    size += length;
    at += length;
  }
  return size;
}

std::size_t digit_count(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

std::size_t integer_size(std::int64_t value) {
  if (value >= 0) return digit_count(static_cast<std::uint64_t>(value));
  // The magnitude of the smallest value does not fit the signed type.
  return 1 + digit_count(0 - static_cast<std::uint64_t>(value));
}

// Commas and brackets of a container of `count` children.
std::size_t container_overhead(std::size_t count) { return count == 0 ? 2 : count + 1; }

// As the JSON writer gives it; all but the longest numbers' text stays in
// the string's own buffer.
std::size_t float_size(double number) {
  std::string text;
  append_json_number(text, number);
  return text.size();
}

// The written size of a value that has no children.
std::size_t leaf_size(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return kNullSize;
    case json::value_t::boolean:
      return value.get<bool>() ? 4 : 5;
    case json::value_t::number_integer:
      return integer_size(value.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return digit_count(value.get<std::uint64_t>());
    case json::value_t::number_float:
      return float_size(value.get<double>());
    default:
      return value.dump().size();  // binary values: never parsed from text
  }
}

// The written size of a text, number, boolean or null.
Result<std::size_t> scalar_size(const json& value) {
  if (!value.is_string()) return leaf_size(value);
  const std::optional<std::size_t> size = string_size(text_or_empty(value));
  if (!size) return fail(kInvalidUtf8Text);
  return *size;
}

// The shortest text of an amount's number as the canonical size counts it:
// a whole amount without its fraction, so that 10 sent and the 10.0 the
// store answers measure alike.
std::size_t amount_size(const json& value) {
  if (!value.is_number_float()) return leaf_size(value);
  const double number = value.get<double>();
  const std::size_t written = float_size(number);
  if (!std::isfinite(number) || number != std::trunc(number)) return written;
  std::array<char, 400> digits{};  // the longest double written without exponent
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed);
  if (error != std::errc{}) return written;
  return std::min(written, static_cast<std::size_t>(end - digits.data()));
}

// Whether a record member holds what the store answers for a record that
// lacks it: null, or its column's default.
bool holds_default(const ColumnLayout& column, const json& value) {
  switch (column.kind) {
    case ColumnKind::kText:
      return is_text(value, column.text_default);
    case ColumnKind::kWholeNumber:
      return whole_number(value) == column.integer_default;
    case ColumnKind::kNumber:
      return value.is_number() && value.get<double>() == 0.0;
    case ColumnKind::kFlag:
      return value.is_boolean() && value.get<bool>() == (column.integer_default != 0);
  }
  return false;
}

// What the canonical size leaves out of one record's compact size, and the
// bytes it saves on amounts written with a fraction.
std::size_t record_savings(const json& record, const CollectionLayout& layout) {
  if (!record.is_object()) return 0;
  const auto& members = record.get_ref<const json::object_t&>();
  std::size_t left_out = 0;
  std::size_t saved = 0;
  for (const auto& [key, value] : members) {
    const auto column = std::ranges::find(layout.columns, key, &ColumnLayout::key);
    const bool is_column = column != layout.columns.end();
    // A null counts only under a key the store keeps, which it answers as
    // null when unset; a key it drops is the sender's own to pay for.
    const bool kept_key = is_column || std::ranges::find(layout.extra_keys, key) !=
                                           layout.extra_keys.end();
    // The store keeps the client's pass code a second time as its card code.
    const bool second_pass_code = layout.collection == kClientsMember && key == "cardCode" &&
                                  value.is_string() &&
                                  is_text(field(record, "passCode"), text_or_empty(value));
    if ((value.is_null() && kept_key) || (is_column && holds_default(*column, value)) ||
        second_pass_code) {
      ++left_out;
      saved += string_size(key).value_or(0) + 1 + compact_json_size(value).value_or(0);
    } else if (is_column && column->kind == ColumnKind::kNumber) {
      saved += leaf_size(value) - amount_size(value);
    }
  }
  return saved + container_overhead(members.size()) - container_overhead(members.size() - left_out);
}

// The top-level members the store always answers, empty when none were
// saved.
bool is_empty_stored_member(std::string_view key, const json& value) {
  if (key != kRolesMember && key != kRoleColorsMember && key != kWaitlistMember) return false;
  return value.is_null() || (value.is_structured() && value.empty());
}

// The written size of a member, `"key":value`, whose value measures
// `value_size`.
std::size_t member_size(std::string_view key, std::size_t value_size) {
  return string_size(key).value_or(0) + 1 + value_size;
}

// The size of the value the store reads back from `column`.
std::size_t stored_column_size(const ColumnLayout& column, const json* value,
                               const json* legacy_value) {
  switch (column.kind) {
    case ColumnKind::kText:
      return string_size(stored_text(column, value, legacy_value)).value_or(0);
    case ColumnKind::kWholeNumber:
      return integer_size(stored_whole_number(column, value));
    case ColumnKind::kNumber: {
      const double number = stored_number(value);
      return std::isfinite(number) ? float_size(number) : kNullSize;
    }
    case ColumnKind::kFlag:
      return stored_flag(column, value) ? 4 : 5;
  }
  return 0;
}

// The records of one collection as the store answers them: every column's
// key with its stored value, and, for a record with a text id (which files
// its extension entry), every extra key with the record's value or null.
Result<std::size_t> stored_records_size(const json& records, const CollectionLayout& layout) {
  if (!records.is_array()) return container_overhead(0);
  ColumnSources sources(layout);
  const MemberLookup extras(layout.extra_keys);
  std::vector<const json*> extra_values(layout.extra_keys.size());
  std::size_t total = container_overhead(records.size());
  for (const json& record : records) {
    sources.read(record);
    std::size_t members = layout.columns.size();
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      const ColumnLayout& column = layout.columns[i];
      total += member_size(column.key,
                           stored_column_size(column, sources.value(i), sources.legacy_value(i)));
    }
    const json* id = member_of(record, "id");
    if (id != nullptr && id->is_string()) {
      extras.find(record, extra_values);
      for (std::size_t i = 0; i < extra_values.size(); ++i) {
        std::size_t value_size = kNullSize;
        if (extra_values[i] != nullptr) {
          Result<std::size_t> size = compact_json_size(*extra_values[i]);
          if (!size) return size;
          value_size = *size;
        }
        total += member_size(layout.extra_keys[i], value_size);
      }
      members += extra_values.size();
    }
    total += container_overhead(members);
  }
  return total;
}

// A top-level member the store keeps whole, or `fallback` when the document
// lacks it.
Result<std::size_t> kept_member_size(const json& document, std::string_view key,
                                     std::size_t fallback) {
  const json* value = member_of(document, key);
  if (value == nullptr) return member_size(key, fallback);
  Result<std::size_t> size = compact_json_size(*value);
  if (!size) return size;
  return member_size(key, *size);
}

}  // namespace

Result<std::size_t> compact_json_size(const json& value) {
  // Most values measured on their own are a record's member: no stack.
  if (!value.is_structured()) return scalar_size(value);
  struct Pending {
    const json* value;
    int depth;
  };
  std::vector<Pending> pending{{&value, 0}};
  std::size_t total = 0;
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (node->is_structured() && depth >= kMaxStoredDepth) return fail(kTooDeepText);
    if (node->is_object()) {
      const auto& members = node->get_ref<const json::object_t&>();
      total += container_overhead(members.size());
      for (const auto& [key, child] : members) {
        const std::optional<std::size_t> key_size = string_size(key);
        if (!key_size) return fail(kInvalidUtf8Text);
        total += *key_size + 1;  // the key and its colon
        pending.push_back({&child, depth + 1});
      }
    } else if (node->is_array()) {
      total += container_overhead(node->size());
      for (const json& child : *node) pending.push_back({&child, depth + 1});
    } else {
      Result<std::size_t> size = scalar_size(*node);
      if (!size) return size;
      total += *size;
    }
  }
  return total;
}

Result<std::size_t> canonical_document_size(const json& document) {
  Result<std::size_t> size = compact_json_size(document);
  if (!size || !document.is_object()) return size;
  const auto& members = document.get_ref<const json::object_t&>();
  std::size_t left_out = 0;
  std::size_t saved = 0;
  for (const auto& [key, value] : members) {
    if (is_empty_stored_member(key, value)) {
      ++left_out;
      saved += string_size(key).value_or(0) + 1 + compact_json_size(value).value_or(0);
      continue;
    }
    const auto layout = std::ranges::find(kCollectionLayouts, key, &CollectionLayout::collection);
    if (layout == kCollectionLayouts.end() || !value.is_array()) continue;
    for (const json& record : value) saved += record_savings(record, *layout);
  }
  saved += container_overhead(members.size()) - container_overhead(members.size() - left_out);
  return *size - saved;
}

std::size_t stored_document_size_limit(std::size_t records,
                                       std::span<const json* const> card_codes) {
  std::size_t limit = kStorageLimitBytes + kStoredDocumentAllowance;
  limit += kStoredRecordAllowance * records;
  for (const json* card_code : card_codes) {
    // A text that is not valid UTF-8 cannot come from the store; it adds
    // nothing.
    if (card_code->is_string()) limit += string_size(text_or_empty(*card_code)).value_or(0);
  }
  return limit;
}

std::size_t stored_document_size_limit(const json& stored_document) {
  std::size_t records = 0;
  for (const char* collection :
       {kAppointmentsMember, kClientsMember, kStaffMember, kServicesMember}) {
    const json& list = field(stored_document, collection);
    if (list.is_array()) records += list.size();
  }
  std::vector<const json*> card_codes;
  const json& clients = field(stored_document, kClientsMember);
  if (clients.is_array()) {
    for (const json& client : clients) card_codes.push_back(&field(client, "cardCode"));
  }
  return stored_document_size_limit(records, card_codes);
}

Result<std::size_t> stored_document_size(const json& document) {
  // `settings`, and the extension record's members, each as an empty
  // object or array where the document has none.
  constexpr std::size_t kTopLevelMembers = 8;
  constexpr std::size_t kEmptyContainer = 2;
  std::size_t total = container_overhead(kTopLevelMembers);
  for (const char* key : {kSettingsMember, kRolesMember, kRoleColorsMember, kWaitlistMember}) {
    Result<std::size_t> size = kept_member_size(document, key, kEmptyContainer);
    if (!size) return size;
    total += *size;
  }
  for (const CollectionLayout& layout : kCollectionLayouts) {
    // Read in place: a conditional with a temporary would copy the records.
    const json* records = member_of(document, layout.collection);
    Result<std::size_t> size = records != nullptr ? stored_records_size(*records, layout)
                                                  : container_overhead(0);
    if (!size) return size;
    total += member_size(layout.collection, *size);
  }
  return total;
}

}  // namespace orvane
