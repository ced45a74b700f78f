// Reading the store's rows: the text and record of a settings row, and one
// column of a collection's row as a JSON value or straight as JSON text.
// Shared by the loader that builds the document and the one that writes it
// as text, so both refuse exactly the same stored values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "db/document_layout.h"
#include "db/sqlite_handles.h"

namespace orvane {

// kWrongValueTypePrefix followed by "table.column".
std::string wrong_type_text(std::string_view table, std::string_view column);

// The text of the settings row `key`, or no value when there is none; a
// value that is not UTF-8 text fails with wrong_type_text. The text gets
// `spare_room` bytes of room past its end.
Result<std::optional<std::string>> select_setting(Connection& connection, std::string_view key,
                                                  std::size_t spare_room = 0);

// A settings row's JSON value: an empty object when there is no row;
// kDamagedFileText (ErrorKind::kDamagedStore) when the text is not a record
// parse_stored_record gives.
Result<nlohmann::json> parse_setting_record(const std::optional<std::string>& text);

// Whether column `index` of the current row holds a value of `kind` as the
// writer stores it (a text must be valid UTF-8).
bool holds_kind(const Statement& row, int index, ColumnKind kind);

// The value of a column that holds_kind; a number that is not finite
// reads as null.
nlohmann::json column_value(const Statement& row, int index, ColumnKind kind);

// Appends the compact JSON text of column_value(row, index, kind).
void append_column_text(std::string& out, const Statement& row, int index, ColumnKind kind);

}  // namespace orvane
