// Loading the booking document and reading single settings rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "db/database.h"
#include "db/document_layout.h"
#include "db/document_store.h"
#include "db/stored_json.h"

namespace orvane {
namespace {

using nlohmann::json;
using ValueType = Statement::ValueType;

constexpr std::string_view kSelectSettingSql = "SELECT value FROM settings WHERE key = ?1";

std::string wrong_type_text(std::string_view table, std::string_view column) {
  std::string text = kWrongValueTypePrefix;
  text.append(table).append(".").append(column);
  return text;
}

// The value of one column of the current row, by the column's kind.
Result<json> read_value(const Statement& row, int index, const ColumnLayout& column,
                        std::string_view table) {
  const ValueType type = row.column_type(index);
  switch (column.kind) {
    case ColumnKind::kText:
      if (type == ValueType::kText && is_valid_utf8(row.column_text(index))) {
        return json(std::string(row.column_text(index)));
      }
      break;
    case ColumnKind::kWholeNumber:
      if (type == ValueType::kInteger) return json(row.column_int64(index));
      break;
    case ColumnKind::kNumber:
      if (type == ValueType::kInteger || type == ValueType::kReal) {
        const double number = row.column_double(index);
        return std::isfinite(number) ? json(number) : json(nullptr);
      }
      break;
    case ColumnKind::kFlag:
      if (type == ValueType::kInteger) return json(row.column_int64(index) != 0);
      break;
  }
  return fail(wrong_type_text(table, column.column));
}

// Every row of one collection's table as an array of record objects.
Result<json> read_collection(Connection& connection, const CollectionLayout& layout) {
  Result<Statement> query = connection.prepare(layout.select_sql);
  if (!query) return fail(query.error());
  json records = json::array();
  for (;;) {
    const Result<bool> has_row = query->step();
    if (!has_row) return fail(has_row.error());
    if (!*has_row) return records;
    json record = json::object();
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      const ColumnLayout& column = layout.columns[i];
      Result<json> value = read_value(*query, static_cast<int>(i), column, layout.collection);
      if (!value) return fail(value.error());
      record.emplace(column.key, std::move(*value));
    }
    records.push_back(std::move(record));
  }
}

// The record arrays of kCollectionLayouts, in its order.
using Collections = std::array<json, kCollectionLayouts.size()>;

Result<Collections> read_collections(Connection& connection) {
  Collections collections;
  for (std::size_t i = 0; i < kCollectionLayouts.size(); ++i) {
    Result<json> records = read_collection(connection, kCollectionLayouts[i]);
    if (!records) return fail(records.error());
    collections[i] = std::move(*records);
  }
  return collections;
}

Result<std::optional<std::string>> select_setting(Connection& connection, std::string_view key) {
  Result<Statement> query = connection.prepare(kSelectSettingSql);
  if (!query) return fail(query.error());
  if (Status bound = query->bind_text(1, key); !bound) return fail(bound.error());
  const Result<bool> has_row = query->step();
  if (!has_row) return fail(has_row.error());
  if (!*has_row) return std::nullopt;
  // The type first: reading a blob as text would convert it.
  if (query->column_type(0) != ValueType::kText || !is_valid_utf8(query->column_text(0))) {
    return fail(wrong_type_text("settings", "value"));
  }
  return std::string(query->column_text(0));
}

// A settings row's JSON value: an empty object when there is no row.
Result<json> parse_record(const std::optional<std::string>& text) {
  if (!text) return json::object();
  std::optional<json> value = parse_stored_record(*text);
  if (!value) return fail(kDamagedFileText);
  return std::move(*value);
}

// Copies each extra key the record's extension entry holds into the record,
// null values included. Entries are taken apart: each serves one record.
void merge_extras(json& records, const CollectionLayout& layout, json& extensions) {
  const auto member = extensions.find(layout.meta_member);
  if (member == extensions.end() || !member->is_object()) return;
  for (json& record : records) {
    const auto entry = member->find(record["id"].get_ref<const json::string_t&>());
    if (entry == member->end() || !entry->is_object()) continue;
    for (std::string_view key : layout.extra_keys) {
      const auto extra = entry->find(key);
      if (extra != entry->end()) record[std::string(key)] = std::move(*extra);
    }
  }
}

json take_member_or(json& record, std::string_view key, json fallback) {
  const auto member = record.find(key);
  return member == record.end() ? std::move(fallback) : std::move(*member);
}

}  // namespace

Result<std::optional<json>> load_document(Connection& connection) {
  // One snapshot for every statement below. The transaction only reads, so
  // letting it roll back at the end keeps nothing from being stored.
  Result<Transaction> snapshot = Transaction::begin(connection);
  if (!snapshot) return fail(snapshot.error());

  Result<std::optional<std::string>> settings_text = select_setting(connection, kShopSettingsKey);
  if (!settings_text) return fail(settings_text.error());
  Result<Collections> collections = read_collections(connection);
  if (!collections) return fail(collections.error());
  const bool all_empty = std::ranges::all_of(*collections, &json::empty);
  if (!*settings_text && all_empty) return std::nullopt;

  Result<json> settings = parse_record(*settings_text);
  if (!settings) return fail(settings.error());
  Result<std::optional<std::string>> extensions_text = select_setting(connection, kExtensionsKey);
  if (!extensions_text) return fail(extensions_text.error());
  Result<json> extensions = parse_record(*extensions_text);
  if (!extensions) return fail(extensions.error());

  json document = json::object();
  document["settings"] = std::move(*settings);
  for (std::size_t i = 0; i < kCollectionLayouts.size(); ++i) {
    merge_extras((*collections)[i], kCollectionLayouts[i], *extensions);
    document[std::string(kCollectionLayouts[i].collection)] = std::move((*collections)[i]);
  }
  document["roles"] = take_member_or(*extensions, "roles", json::array());
  document["roleColors"] = take_member_or(*extensions, "roleColors", json::object());
  document["waitlist"] = take_member_or(*extensions, "waitlist", json::array());
  return document;
}

Result<std::optional<json>> load_document(const std::filesystem::path& database) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  return load_document(*connection);
}

Result<std::optional<std::string>> read_setting(const std::filesystem::path& database,
                                                std::string_view key) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  return select_setting(*connection, key);
}

}  // namespace orvane
