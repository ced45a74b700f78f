// Loading the booking document, the schedule a save compares against, and
// single settings rows.
#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/document_layout.h"
#include "db/document_members.h"
#include "db/document_store.h"
#include "db/extension_entries.h"
#include "db/extension_record.h"
#include "db/row_values.h"
#include "db/stored_json.h"

namespace orvane {
namespace {

using nlohmann::json;

// What the appointment rules of a save compare against.
constexpr std::array<std::string_view, 6> kScheduleColumns{"id",       "date",  "time",
                                                           "duration", "staff", "status"};
// Its columns must stay in the order of kScheduleColumns, because read_records checks and reads
// select column i with the i-th layout that columns_named picks.
constexpr std::string_view kScheduleAppointmentsSql =
    "SELECT id, date, time, duration, staff, status FROM appointments";
constexpr std::string_view kStaffIdsSql = "SELECT id FROM staff";
// Answers one row holding 0 or 1, so any_client_or_service needs only its first column.
constexpr std::string_view kAnyClientOrServiceSql =
    "SELECT EXISTS (SELECT 1 FROM clients) OR EXISTS (SELECT 1 FROM services)";

// The positions of `columns` in the order of their keys, in which each
// member of a record goes in at the end.
std::vector<std::size_t> in_key_order(std::span<const ColumnLayout> columns) {
  // Sorts column positions by key in byte order. For appointments this gives client, clientId,
  // contact, date, deposit, duration, id, notes, price, service, staff, status, time. Feeding keys
  // in this order lets each emplace_hint at the end of the ordered object land in place.
  std::vector<std::size_t> order(columns.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, {}, [columns](std::size_t i) { return columns[i].key; });
  return order;
}

// Every row of `sql`, which selects `columns` in order from `table`, as an
// array of record objects.
Result<json> read_records(Connection& connection, std::string_view sql, std::string_view table,
                          std::span<const ColumnLayout> columns) {
  Result<Statement> query = connection.prepare(sql);
  if (!query) return fail(query.error());
  // The key order and the values buffer are set up once per query. The buffer is reused for every
  // row, and its entries are moved out into each record.
  const std::vector<std::size_t> order = in_key_order(columns);
  std::vector<json> values(columns.size());
  json records = json::array();
  for (;;) {
    const Result<bool> has_row = query->step();
    if (!has_row) return fail(has_row.error());
    // Step fails on error, answers false after the last row, and the array built so far is then
    // the result.
    if (!*has_row) return records;
    // Read in column order, so that the first wrong column is the one named.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int index = static_cast<int>(i);
      if (!holds_kind(*query, index, columns[i].kind)) {
        return fail(wrong_type_text(table, columns[i].column));
      }
      values[i] = column_value(*query, index, columns[i].kind);
    }
    json record = json::object();
    auto& members = record.get_ref<json::object_t&>();
    for (std::size_t i : order) {
      members.emplace_hint(members.end(), columns[i].key, std::move(values[i]));
    }
    records.push_back(std::move(record));
  }
}

// Reads a whole table with its layout's own select, so rows come back in that statement's order.
Result<json> read_collection(Connection& connection, const CollectionLayout& layout) {
  return read_records(connection, layout.select_sql, layout.collection, layout.columns);
}

// The record arrays of kCollectionLayouts, in its order.
using Collections = std::array<json, kCollectionLayouts.size()>;

// Reads the tables in kCollectionLayouts order and stops at the first table that fails, returning
// no partial array.
Result<Collections> read_collections(Connection& connection) {
  Collections collections;
  for (std::size_t i = 0; i < kCollectionLayouts.size(); ++i) {
    Result<json> records = read_collection(connection, kCollectionLayouts[i]);
    if (!records) return fail(records.error());
    collections[i] = std::move(*records);
  }
  return collections;
}

// Callers pass only member names that appear in kCollectionLayouts. The found iterator is
// dereferenced without a check.
const CollectionLayout& layout_of(std::string_view collection) {
  return *std::ranges::find(kCollectionLayouts, collection, &CollectionLayout::collection);
}

// The columns of `layout` named in `names`, in that order.
template <std::size_t N>
std::vector<ColumnLayout> columns_named(const CollectionLayout& layout,
                                        const std::array<std::string_view, N>& names) {
  // Copies the named layouts so the narrower schedule selects keep each column's kind, key and
  // table column name for type checks and error texts. Every name must exist in the layout.
  std::vector<ColumnLayout> columns;
  for (std::string_view name : names) {
    columns.push_back(*std::ranges::find(layout.columns, name, &ColumnLayout::column));
  }
  return columns;
}

Result<bool> any_client_or_service(Connection& connection) {
  Result<Statement> query = connection.prepare(kAnyClientOrServiceSql);
  if (!query) return fail(query.error());
  const Result<bool> has_row = query->step();
  if (!has_row) return fail(has_row.error());
  // The row is always there; its value is nonzero when either table has a row.
  return *has_row && query->column_int64(0) != 0;
}

// Each employee of `staff_ids` with the `availability` its extension entry
// holds, as load_document merges it. Entries are taken apart.
json staff_with_availability(json staff_ids, json& staff_meta) {
  // A null staff_meta, as left when there is no extension record, or any non-object value leaves
  // the ids untouched.
  if (!staff_meta.is_object()) return staff_ids;
  for (json& employee : staff_ids) {
    // get_ref on the id cannot throw here, because read_records already checked that the id column
    // holds text.
    const auto entry = staff_meta.find(employee["id"].get_ref<const json::string_t&>());
    if (entry == staff_meta.end() || !entry->is_object()) continue;
    const auto availability = entry->find("availability");
    // The availability is moved out of staff_meta, which is why staff_meta is taken by non-const
    // reference and is not used afterwards.
    if (availability != entry->end()) employee["availability"] = std::move(*availability);
  }
  return staff_ids;
}

}  // namespace

Result<std::optional<json>> load_stored_schedule(Connection& connection) {
  // Every read below shares this snapshot. Like load_document's, it is never committed.
  Result<Transaction> snapshot = Transaction::begin(connection);
  if (!snapshot) return fail(snapshot.error());

  Result<std::optional<std::string>> settings_text = select_setting(connection, kShopSettingsKey);
  if (!settings_text) return fail(settings_text.error());
  // Function-local statics, built once on first call. C++ guarantees their initialization runs
  // once even under concurrent calls.
  static const std::vector<ColumnLayout> kScheduledColumns =
      columns_named(layout_of(kAppointmentsMember), kScheduleColumns);
  Result<json> appointments =
      read_records(connection, kScheduleAppointmentsSql, kAppointmentsMember, kScheduledColumns);
  if (!appointments) return fail(appointments.error());
  static const std::vector<ColumnLayout> kStaffIdColumns =
      columns_named(layout_of(kStaffMember), std::array<std::string_view, 1>{"id"});
  Result<json> staff = read_records(connection, kStaffIdsSql, kStaffMember, kStaffIdColumns);
  if (!staff) return fail(staff.error());
  // Only when there is no settings row and both schedule tables are empty does the clients or
  // services check decide whether any document exists, matching load_document's empty rule without
  // reading those rows.
  if (!*settings_text && appointments->empty() && staff->empty()) {
    Result<bool> other_records = any_client_or_service(connection);
    if (!other_records) return fail(other_records.error());
    if (!*other_records) return std::nullopt;
  }

  // Read only to refuse what load_document refuses.
  if (Result<json> settings = parse_setting_record(*settings_text); !settings) {
    return fail(settings.error());
  }
  Result<std::optional<std::string>> extensions_text =
      select_setting(connection, kExtensionsKey, kExtensionReadingRoom);
  if (!extensions_text) return fail(extensions_text.error());
  json staff_meta;
  if (*extensions_text) {
    std::optional<json> member = read_extension_member(**extensions_text, "staffMeta");
    // An extension record whose staffMeta cannot be read fails the load as damaged instead of
    // being treated as empty.
    if (!member) return fail(kDamagedFileText, ErrorKind::kDamagedStore);
    staff_meta = std::move(*member);
  }

  json schedule = json::object();
  schedule[kAppointmentsMember] = std::move(*appointments);
  schedule[kStaffMember] = staff_with_availability(std::move(*staff), staff_meta);
  return schedule;
}

Result<std::optional<json>> load_stored_schedule(const std::filesystem::path& database) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  return load_stored_schedule(*connection);
}

Result<std::optional<json>> load_document(Connection& connection) {
  // One snapshot for every statement below. The transaction only reads, so
  // letting it roll back at the end keeps nothing from being stored.
  Result<Transaction> snapshot = Transaction::begin(connection);
  if (!snapshot) return fail(snapshot.error());

  // Reads the settings row before the tables, but does not parse it until after the empty check.
  Result<std::optional<std::string>> settings_text = select_setting(connection, kShopSettingsKey);
  if (!settings_text) return fail(settings_text.error());
  Result<Collections> collections = read_collections(connection);
  if (!collections) return fail(collections.error());
  // The document is absent only when every record array is empty and no settings row exists. A
  // stored extension record alone does not make a document.
  const bool all_empty = std::ranges::all_of(*collections, &json::empty);
  if (!*settings_text && all_empty) return std::nullopt;

  Result<json> settings = parse_setting_record(*settings_text);
  if (!settings) return fail(settings.error());
  Result<std::optional<std::string>> extensions_text = select_setting(connection, kExtensionsKey);
  if (!extensions_text) return fail(extensions_text.error());
  ExtensionMembers members;
  if (*extensions_text) {
    // merge_extension_record receives the collections and answers the whole members. A failure is
    // reported as a damaged store, and the record text is left as stored.
    std::optional<ExtensionMembers> merged =
        merge_extension_record(**extensions_text, *collections);
    if (!merged) return fail(kDamagedFileText, ErrorKind::kDamagedStore);
    members = std::move(*merged);
  }

  json document = json::object();
  document[kSettingsMember] = std::move(*settings);
  for (std::size_t i = 0; i < kCollectionLayouts.size(); ++i) {
    // Each collection is placed under its layout's collection name, which is also its table name.
    document[std::string(kCollectionLayouts[i].collection)] = std::move((*collections)[i]);
  }
  // The whole members that the extension record lacks, or that have no record at all, become an
  // empty roles array, an empty roleColors object and an empty waitlist array.
  document[kRolesMember] = std::move(members.roles).value_or(json::array());
  document[kRoleColorsMember] = std::move(members.role_colors).value_or(json::object());
  document[kWaitlistMember] = std::move(members.waitlist).value_or(json::array());
  return document;
}

Result<std::optional<json>> load_document(const std::filesystem::path& database) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  return load_document(*connection);
}

// Uses a fresh connection with no transaction, since it reads a single row.
Result<std::optional<std::string>> read_setting(const std::filesystem::path& database,
                                                std::string_view key) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  return select_setting(*connection, key);
}

}  // namespace orvane
