// Saving the booking document: every table rewritten in one transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/column_values.h"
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

// The same numbered parameter ?1 appears twice, so the one bound text serves both the insert and
// the update of an existing shop_settings row.
constexpr std::string_view kWriteShopSettingsSql =
    "INSERT INTO settings (key, value) VALUES ('shop_settings', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = ?1";
// An upsert like the settings one. Every save writes the extension record, even when the document
// has no extras.
constexpr std::string_view kWriteExtensionsSql =
    "INSERT INTO settings (key,value) VALUES ('booking_extensions',?1) "
    "ON CONFLICT(key) DO UPDATE SET value=?1";

// legacy_value matters only for text columns. The other kinds take their value and default from
// value and column alone.
Status bind_column(Statement& insert, int index, const ColumnLayout& column, const json* value,
                   const json* legacy_value) {
  switch (column.kind) {
    case ColumnKind::kText:
      return insert.bind_text(index, stored_text(column, value, legacy_value));
    case ColumnKind::kWholeNumber:
      return insert.bind_int64(index, stored_whole_number(column, value));
    case ColumnKind::kNumber:
      return insert.bind_double(index, stored_number(value));
    case ColumnKind::kFlag:
      return insert.bind_int64(index, stored_flag(column, value) ? 1 : 0);
  }
  // Reached only by a kind outside the four enumerators, and binds nothing.
  return {};
}

// Empties the collection's table and inserts one row per record, with one
// statement prepared for all of them.
Status rewrite_table(Connection& connection, const CollectionLayout& layout, const json& document) {
  // The table is emptied even when the document lacks the collection, so a missing or non-array
  // member leaves the table with no rows.
  Result<Statement> clear = connection.prepare(layout.delete_sql);
  if (!clear) return fail(clear.error());
  if (Status cleared = clear->run(); !cleared) return cleared;
  const json* records = member_of(document, layout.collection);
  if (records == nullptr || !records->is_array()) return {};

  // One prepared insert is rebound and run for each record. Because parameter i+1 is bound for
  // column i, the layout order must match the insert's ?1..?n.
  Result<Statement> insert = connection.prepare(layout.insert_sql);
  if (!insert) return fail(insert.error());
  ColumnSources sources(layout);
  for (const json& record : *records) {
    // Looks up the current record's column values once, before the binding loop asks for each one
    // by position.
    sources.read(record);
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      // Parameters are numbered from 1.
      Status bound = bind_column(*insert, static_cast<int>(i + 1), layout.columns[i],
                                 sources.value(i), sources.legacy_value(i));
      if (!bound) return bound;
    }
    // A failing insert, such as a duplicate id hitting the unique constraint, stops the rewrite at
    // once.
    if (Status inserted = insert->run(); !inserted) return inserted;
  }
  return {};
}

// Prepares a settings upsert and binds the text to parameter 1, which both occurrences of ?1
// share.
Status write_setting(Connection& connection, std::string_view sql, const std::string& text) {
  Result<Statement> write = connection.prepare(sql);
  if (!write) return fail(write.error());
  if (Status bound = write->bind_text(1, text); !bound) return bound;
  return write->run();
}

Status write_document(Connection& connection, const json& document,
                      const std::optional<std::string>& settings_text,
                      const std::string& extensions_text) {
  // Without a settings member the shop_settings row is not touched, so the stored settings survive
  // the save.
  if (settings_text) {
    if (Status written = write_setting(connection, kWriteShopSettingsSql, *settings_text);
        !written) {
      return written;
    }
  }
  if (Status written = write_setting(connection, kWriteExtensionsSql, extensions_text); !written) {
    return written;
  }
  // Tables are rewritten in kCollectionLayouts order. Any failure returns immediately and leaves
  // the rollback to save_document.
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
  // The settings text is serialized before the database is opened, as the extension record text
  // is.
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
  // Nothing written above is visible to other connections until this commit succeeds. A failed
  // commit is returned as the save's error.
  return transaction->commit();
}

}  // namespace orvane
