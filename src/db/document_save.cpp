// Saving the booking document: every table rewritten in one transaction.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "db/database.h"
#include "db/document_layout.h"
#include "db/document_store.h"
#include "db/stored_json.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr std::string_view kWriteShopSettingsSql =
    "INSERT INTO settings (key, value) VALUES ('shop_settings', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = ?1";
constexpr std::string_view kWriteExtensionsSql =
    "INSERT INTO settings (key,value) VALUES ('booking_extensions',?1) "
    "ON CONFLICT(key) DO UPDATE SET value=?1";

// The member `key` of `value`, or nullptr when `value` is no object or lacks it.
const json* member_of(const json& value, std::string_view key) {
  const auto member = value.find(key);
  return member == value.end() ? nullptr : &*member;
}

const json::string_t* text_member(const json& record, std::string_view key) {
  const json* member = member_of(record, key);
  return member != nullptr && member->is_string() ? &member->get_ref<const json::string_t&>()
                                                  : nullptr;
}

// A number written without fraction or exponent, within the signed 64-bit
// range; the parser keeps exactly those as integers.
std::optional<std::int64_t> whole_number(const json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

Status bind_column(Statement& insert, int index, const ColumnLayout& column, const json& record) {
  switch (column.kind) {
    case ColumnKind::kText: {
      const json::string_t* text = text_member(record, column.source);
      if (text == nullptr && !column.legacy_source.empty()) {
        text = text_member(record, column.legacy_source);
      }
      return text != nullptr ? insert.bind_text(index, *text)
                             : insert.bind_text(index, column.text_default);
    }
    case ColumnKind::kWholeNumber:
      return insert.bind_int64(
          index, whole_number(member_of(record, column.source)).value_or(column.integer_default));
    case ColumnKind::kNumber: {
      const json* value = member_of(record, column.source);
      return insert.bind_double(
          index, value != nullptr && value->is_number() ? value->get<double>() : 0.0);
    }
    case ColumnKind::kFlag: {
      const json* value = member_of(record, column.source);
      if (value != nullptr && value->is_boolean()) {
        return insert.bind_int64(index, value->get<bool>() ? 1 : 0);
      }
      return insert.bind_int64(index, column.integer_default);
    }
  }
  return {};
}

// Empties the collection's table and inserts one row per record, with one
// statement prepared for all of them.
Status rewrite_table(Connection& connection, const CollectionLayout& layout, const json& document) {
  Result<Statement> clear = connection.prepare(layout.delete_sql);
  if (!clear) return fail(clear.error());
  if (Status cleared = clear->run(); !cleared) return cleared;
  const json* records = member_of(document, layout.collection);
  if (records == nullptr || !records->is_array()) return {};

  Result<Statement> insert = connection.prepare(layout.insert_sql);
  if (!insert) return fail(insert.error());
  for (const json& record : *records) {
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      // Parameters are numbered from 1.
      Status bound = bind_column(*insert, static_cast<int>(i + 1), layout.columns[i], record);
      if (!bound) return bound;
    }
    if (Status inserted = insert->run(); !inserted) return inserted;
  }
  return {};
}

// Record id to the record's extra keys, each a copy of its value or null.
// Records without a text id get no entry; a later record replaces an
// earlier one with the same id.
json meta_map(const json& document, const CollectionLayout& layout) {
  json map = json::object();
  const json* records = member_of(document, layout.collection);
  if (records == nullptr || !records->is_array()) return map;
  for (const json& record : *records) {
    const json::string_t* id = text_member(record, "id");
    if (id == nullptr) continue;
    json entry = json::object();
    for (std::string_view key : layout.extra_keys) {
      const json* value = member_of(record, key);
      entry.emplace(key, value != nullptr ? *value : json(nullptr));
    }
    map[*id] = std::move(entry);
  }
  return map;
}

json member_or(const json& document, std::string_view key, json fallback) {
  const json* member = member_of(document, key);
  return member != nullptr ? *member : std::move(fallback);
}

json extension_record(const json& document) {
  json record = json::object();
  record["roles"] = member_or(document, "roles", json::array());
  record["roleColors"] = member_or(document, "roleColors", json::object());
  record["waitlist"] = member_or(document, "waitlist", json::array());
  for (const CollectionLayout& layout : kCollectionLayouts) {
    record[std::string(layout.meta_member)] = meta_map(document, layout);
  }
  return record;
}

Status write_setting(Connection& connection, std::string_view sql, const std::string& text) {
  Result<Statement> write = connection.prepare(sql);
  if (!write) return fail(write.error());
  if (Status bound = write->bind_text(1, text); !bound) return bound;
  return write->run();
}

Status write_document(Connection& connection, const json& document,
                      const std::optional<std::string>& settings_text,
                      const std::string& extensions_text) {
  if (settings_text) {
    if (Status written = write_setting(connection, kWriteShopSettingsSql, *settings_text);
        !written) {
      return written;
    }
  }
  if (Status written = write_setting(connection, kWriteExtensionsSql, extensions_text); !written) {
    return written;
  }
  for (const CollectionLayout& layout : kCollectionLayouts) {
    if (Status rewritten = rewrite_table(connection, layout, document); !rewritten) {
      return rewritten;
    }
  }
  return {};
}

}  // namespace

Status save_document(const std::filesystem::path& database, const json& document) {
  // Everything that can fail without the database is done before it is
  // opened, which also keeps the write lock short.
  if (Status storable = check_storable(document); !storable) return storable;
  std::optional<std::string> settings_text;
  if (const json* settings = member_of(document, "settings")) settings_text = settings->dump();
  const std::string extensions_text = extension_record(document).dump();

  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(transaction.error());
  // On failure the transaction rolls back as it goes out of scope.
  if (Status written = write_document(*connection, document, settings_text, extensions_text);
      !written) {
    return written;
  }
  return transaction->commit();
}

}  // namespace orvane
