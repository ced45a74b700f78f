// Saving the booking document: every table rewritten in one transaction.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/document_layout.h"
#include "db/document_members.h"
#include "db/document_store.h"
#include "db/extension_record.h"
#include "db/stored_json.h"
#include "text/record_members.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr std::string_view kWriteShopSettingsSql =
    "INSERT INTO settings (key, value) VALUES ('shop_settings', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = ?1";
constexpr std::string_view kWriteExtensionsSql =
    "INSERT INTO settings (key,value) VALUES ('booking_extensions',?1) "
    "ON CONFLICT(key) DO UPDATE SET value=?1";

const json::string_t* as_text(const json* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const json::string_t&>()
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

// The keys a collection's columns take their values from, looked up in one
// pass per record: each column's source at the column's position, then the
// legacy sources.
class ColumnSources {
 public:
  explicit ColumnSources(const CollectionLayout& layout)
      : keys_(sources_of(layout, legacy_at_)), lookup_(keys_), found_(keys_.size()) {}

  ColumnSources(const ColumnSources&) = delete;
  ColumnSources& operator=(const ColumnSources&) = delete;

  void read(const json& record) { lookup_.find(record, found_); }

  // The value of column `i` in the record last read, or nullptr.
  const json* value(std::size_t i) const { return found_[i]; }
  const json* legacy_value(std::size_t i) const {
    return legacy_at_[i] == kNone ? nullptr : found_[legacy_at_[i]];
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  static std::vector<std::string_view> sources_of(const CollectionLayout& layout,
                                                  std::vector<std::size_t>& legacy_at) {
    std::vector<std::string_view> keys;
    for (const ColumnLayout& column : layout.columns) keys.push_back(column.source);
    for (const ColumnLayout& column : layout.columns) {
      legacy_at.push_back(column.legacy_source.empty() ? kNone : keys.size());
      if (!column.legacy_source.empty()) keys.push_back(column.legacy_source);
    }
    return keys;
  }

  std::vector<std::size_t> legacy_at_;  // before keys_: filled while keys_ is made
  std::vector<std::string_view> keys_;
  MemberLookup lookup_;
  std::vector<const json*> found_;
};

Status bind_column(Statement& insert, int index, const ColumnLayout& column, const json* value,
                   const json* legacy_value) {
  switch (column.kind) {
    case ColumnKind::kText: {
      const json::string_t* text = as_text(value);
      if (text == nullptr) text = as_text(legacy_value);
      return text != nullptr ? insert.bind_text(index, *text)
                             : insert.bind_text(index, column.text_default);
    }
    case ColumnKind::kWholeNumber:
      return insert.bind_int64(index, whole_number(value).value_or(column.integer_default));
    case ColumnKind::kNumber:
      return insert.bind_double(
          index, value != nullptr && value->is_number() ? value->get<double>() : 0.0);
    case ColumnKind::kFlag:
      if (value != nullptr && value->is_boolean()) {
        return insert.bind_int64(index, value->get<bool>() ? 1 : 0);
      }
      return insert.bind_int64(index, column.integer_default);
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
  ColumnSources sources(layout);
  for (const json& record : *records) {
    sources.read(record);
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      // Parameters are numbered from 1.
      Status bound = bind_column(*insert, static_cast<int>(i + 1), layout.columns[i],
                                 sources.value(i), sources.legacy_value(i));
      if (!bound) return bound;
    }
    if (Status inserted = insert->run(); !inserted) return inserted;
  }
  return {};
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
  if (const json* settings = member_of(document, kSettingsMember)) settings_text = settings->dump();
  Result<std::string> extensions_text = extension_record_text(document);
  if (!extensions_text) return fail(extensions_text.error());

  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(transaction.error());
  // On failure the transaction rolls back as it goes out of scope.
  if (Status written = write_document(*connection, document, settings_text, *extensions_text);
      !written) {
    return written;
  }
  return transaction->commit();
}

}  // namespace orvane
