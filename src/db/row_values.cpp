/*
 * Reads one value of the settings table and the typed columns of a collection's rows, either as
 * JSON values or appended as JSON text. holds_kind is the gate: column_value and
 * append_column_text assume the column already passed it for the same kind, so neither checks the
 * storage type again. select_setting copies the text out before the statement is destroyed on
 * return, because a column view lasts only until the next step.
 */
#include "db/row_values.h"

#include <charconv>
#include <cmath>

#include "db/document_store.h"
#include "db/stored_json.h"
#include "files/json_file.h"
#include "text/json_text.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

using nlohmann::json;
using ValueType = Statement::ValueType;

// Parameter ?1 is bound to the key by select_setting.
constexpr std::string_view kSelectSettingSql = "SELECT value FROM settings WHERE key = ?1";

void append_integer(std::string& out, std::int64_t number) {
  // The longest int64, -9223372036854775808, takes 20 characters, so to_chars always fits here and
  // needs no error check.
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(std::begin(digits), written.ptr);
}

}  // namespace

std::string wrong_type_text(std::string_view table, std::string_view column) {
  // For example, table "settings" and column "value" give the prefix followed by "settings.value".
  std::string text = kWrongValueTypePrefix;
  text.append(table).append(".").append(column);
  return text;
}

Result<std::optional<std::string>> select_setting(Connection& connection, std::string_view key,
                                                  std::size_t spare_room) {
  Result<Statement> query = connection.prepare(kSelectSettingSql);
  if (!query) return fail(query.error());
  if (Status bound = query->bind_text(1, key); !bound) return fail(bound.error());
  const Result<bool> has_row = query->step();
  if (!has_row) return fail(has_row.error());
  // A missing row is no failure: parse_setting_record turns it into an empty object.
  if (!*has_row) return std::nullopt;
  // The type first: reading a blob as text would convert it.
  if (query->column_type(0) != ValueType::kText || !is_valid_utf8(query->column_text(0))) {
    return fail(wrong_type_text("settings", "value"));
  }
  const std::string_view value = query->column_text(0);
  std::string text;
  // Reserving first lets the caller append up to spare_room bytes without a reallocation: a
  // 10-byte value with spare_room 5 gets a capacity of at least 15.
  text.reserve(value.size() + spare_room);
  text.assign(value);
  return text;
}

Result<json> parse_setting_record(const std::optional<std::string>& text) {
  if (!text) return json::object();
  std::optional<json> value = parse_stored_record(*text);
  if (!value) return fail(kDamagedFileText, ErrorKind::kDamagedStore);
  return std::move(*value);
}

bool holds_kind(const Statement& row, int index, ColumnKind kind) {
  const ValueType type = row.column_type(index);
  switch (kind) {
    case ColumnKind::kText:
      return type == ValueType::kText && is_valid_utf8(row.column_text(index));
    case ColumnKind::kWholeNumber:
    case ColumnKind::kFlag:
      return type == ValueType::kInteger;
    case ColumnKind::kNumber:
      // Either storage class is accepted, since column_double converts an integer to a double.
      return type == ValueType::kInteger || type == ValueType::kReal;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

json column_value(const Statement& row, int index, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kText:
      return json(std::string(row.column_text(index)));
    case ColumnKind::kWholeNumber:
      return json(row.column_int64(index));
    case ColumnKind::kNumber: {
      const double number = row.column_double(index);
      // JSON has no NaN or infinity, so those read as null.
      return std::isfinite(number) ? json(number) : json(nullptr);
    }
    case ColumnKind::kFlag:
      // Any nonzero integer reads as true, so 2 gives true.
      return json(row.column_int64(index) != 0);
  }
  return json(nullptr);
}

void append_column_text(std::string& out, const Statement& row, int index, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kText:
      // Checked by holds_kind.
      append_valid_json_string(out, row.column_text(index));
      return;
    case ColumnKind::kWholeNumber:
      append_integer(out, row.column_int64(index));
      return;
    case ColumnKind::kNumber:
      append_json_number(out, row.column_double(index));
      return;
    case ColumnKind::kFlag:
      out += row.column_int64(index) != 0 ? "true" : "false";
      return;
  }
}

}  // namespace orvane
