// The document's text written row by row, each record's keys in the order an
// object keeps them, its extension entry's values copied in as text.
#include "db/document_text.h"

#include <algorithm>
#include <utility>

#include "db/database.h"
#include "db/document_members.h"
#include "db/document_store.h"
#include "db/extension_entries.h"
#include "db/row_values.h"
#include "files/json_file.h"
#include "text/json_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Entry = ExtensionEntries::Entry;

constexpr std::size_t kNoSource = static_cast<std::size_t>(-1);

// One key of a record as the text gives it.
struct WrittenKey {
  std::string prefix;  // the key's JSON string and ':'
  bool column;
  std::size_t index;  // in the layout's columns or extra_keys
};

std::string key_prefix(std::string_view key) {
  std::string prefix;
  [[maybe_unused]] Status written = append_json_string(prefix, key);  // keys are ASCII
  prefix += ':';
  return prefix;
}

// The layout's columns and extra keys in the order an object writes them.
std::vector<WrittenKey> written_keys(const CollectionLayout& layout) {
  std::vector<std::pair<std::string_view, WrittenKey>> keys;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    keys.push_back({layout.columns[i].key, {key_prefix(layout.columns[i].key), true, i}});
  }
  for (std::size_t i = 0; i < layout.extra_keys.size(); ++i) {
    keys.push_back({layout.extra_keys[i], {key_prefix(layout.extra_keys[i]), false, i}});
  }
  std::ranges::sort(keys, {}, &std::pair<std::string_view, WrittenKey>::first);
  std::vector<WrittenKey> written;
  for (auto& [key, how] : keys) written.push_back(std::move(how));
  return written;
}

const std::array<std::vector<WrittenKey>, kCollectionLayouts.size()>& all_written_keys() {
  static const auto kKeys = [] {
    std::array<std::vector<WrittenKey>, kCollectionLayouts.size()> keys;
    for (std::size_t c = 0; c < keys.size(); ++c) keys[c] = written_keys(kCollectionLayouts[c]);
    return keys;
  }();
  return kKeys;
}

// Where a kept key's value comes from: a column, or a kept extra's slot.
struct KeptSource {
  bool column;
  std::size_t index;
};

struct KeptPlan {
  KeptExtras extras;
  std::array<std::vector<KeptSource>, kCollectionLayouts.size()> sources;
};

KeptPlan plan_of(const KeptKeys& kept) {
  KeptPlan plan;
  for (std::size_t c = 0; c < kCollectionLayouts.size(); ++c) {
    const CollectionLayout& layout = kCollectionLayouts[c];
    std::vector<bool>& extras = plan.extras[c];
    extras.assign(layout.extra_keys.size(), false);
    for (std::string_view key : kept[c]) {
      const auto extra = std::ranges::find(layout.extra_keys, key);
      if (extra == layout.extra_keys.end()) continue;
      extras[static_cast<std::size_t>(extra - layout.extra_keys.begin())] = true;
    }
    for (std::string_view key : kept[c]) {
      const auto column = std::ranges::find(layout.columns, key, &ColumnLayout::key);
      const auto extra = std::ranges::find(layout.extra_keys, key);
      if (column != layout.columns.end()) {
        const auto position = column - layout.columns.begin();
        plan.sources[c].push_back({true, static_cast<std::size_t>(position)});
      } else if (extra != layout.extra_keys.end()) {
        // Kept extras are numbered in the order of extra_keys.
        const auto position = extra - layout.extra_keys.begin();
        const auto before = std::count(extras.begin(), extras.begin() + position, true);
        plan.sources[c].push_back({false, static_cast<std::size_t>(before)});
      } else {
        plan.sources[c].push_back({false, kNoSource});
      }
    }
  }
  return plan;
}

// Checked in column order, so that the text names the first wrong column.
Status check_row(const Statement& row, const CollectionLayout& layout) {
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (!holds_kind(row, static_cast<int>(i), layout.columns[i].kind)) {
      return fail(wrong_type_text(layout.collection, layout.columns[i].column));
    }
  }
  return {};
}

int id_column(const CollectionLayout& layout) {
  const auto id = std::ranges::find(layout.columns, "id", &ColumnLayout::key);
  return static_cast<int>(id - layout.columns.begin());
}

// One collection's rows, each written as a record with its extension entry.
// Where the table repeats an id (only a table of another layout can), the
// first record takes the entry's values and the later ones its keys with
// null, as load_document gives them.
class CollectionWriter {
 public:
  CollectionWriter(std::size_t collection, ExtensionEntries* entries,
                   const std::vector<KeptSource>& kept)
      : collection_(collection),
        layout_(kCollectionLayouts[collection]),
        keys_(all_written_keys()[collection]),
        entries_(entries),
        kept_(kept) {}

  CollectionWriter(const CollectionWriter&) = delete;
  CollectionWriter& operator=(const CollectionWriter&) = delete;

  // Appends the collection's array to `out` and each record's kept values
  // to `kept_values`; answers the number of records.
  Result<std::size_t> write(Connection& connection, std::string& out,
                            std::vector<json>& kept_values) {
    Result<Statement> query = connection.prepare(layout_.select_sql);
    if (!query) return fail(query.error());
    const int id = id_column(layout_);
    std::size_t count = 0;
    out += '[';
    for (;;) {
      const Result<bool> has_row = query->step();
      if (!has_row) return fail(has_row.error());
      if (!*has_row) break;
      if (Status valid = check_row(*query, layout_); !valid) return fail(valid.error());
      Entry* entry =
          entries_ != nullptr ? entries_->find(collection_, query->column_text(id)) : nullptr;
      const bool later = entry != nullptr && entry->taken;
      if (entry != nullptr) entry->taken = true;
      if (count++ > 0) out += ',';
      append_record(out, *query, entry, later);
      keep_values(kept_values, *query, entry, later);
    }
    out += ']';
    return count;
  }

 private:
  void append_record(std::string& out, const Statement& row, const Entry* entry, bool later) const {
    out += '{';
    bool first = true;
    for (const WrittenKey& key : keys_) {
      std::string_view extra_text;
      if (!key.column) {
        if (entry == nullptr) continue;
        extra_text = entries_->value_text(collection_, *entry, key.index);
        if (extra_text.empty()) continue;
        if (later) extra_text = "null";
      }
      if (!first) out += ',';
      first = false;
      out += key.prefix;
      if (key.column) {
        append_column_text(out, row, static_cast<int>(key.index), layout_.columns[key.index].kind);
      } else {
        out += extra_text;
      }
    }
    out += '}';
  }

  void keep_values(std::vector<json>& kept_values, const Statement& row, const Entry* entry,
                   bool later) const {
    for (const KeptSource& source : kept_) {
      if (source.column) {
        const int index = static_cast<int>(source.index);
        kept_values.push_back(column_value(row, index, layout_.columns[source.index].kind));
      } else if (source.index == kNoSource || entry == nullptr || later) {
        kept_values.emplace_back(nullptr);
      } else {
        kept_values.push_back(entries_->take_kept(collection_, *entry, source.index));
      }
    }
  }

  const std::size_t collection_;
  const CollectionLayout& layout_;
  const std::vector<WrittenKey>& keys_;
  ExtensionEntries* entries_;  // null when the store has no extension record
  const std::vector<KeptSource>& kept_;
};

// `{"name":` for the first member, `,"name":` for the others.
void append_member_key(std::string& out, std::string_view name) {
  out += out.empty() ? '{' : ',';
  out += key_prefix(name);
}

Status append_member(std::string& out, std::string_view name, const json& value) {
  append_member_key(out, name);
  return append_json_text(out, value, JsonForm::kCompact);
}

// Room for the whole text at once: growing a large text copies it, while
// room never written to costs no memory. The records hold about twice the
// extension record's bytes.
std::size_t expected_size(const std::optional<std::string>& extension_record) {
  constexpr std::size_t kRoomForTableColumns = std::size_t{4} << 20;
  return kRoomForTableColumns + (extension_record ? 2 * extension_record->size() : 0);
}

// `roleColors` and `roles`, which lie between the clients and the services.
Status append_whole_members(std::string& out, const ExtensionMembers& members) {
  static const json kNoRoleColors = json::object();
  static const json kNoRoles = json::array();
  const json& role_colors = members.role_colors ? *members.role_colors : kNoRoleColors;
  if (Status written = append_member(out, kRoleColorsMember, role_colors); !written) return written;
  return append_member(out, kRolesMember, members.roles ? *members.roles : kNoRoles);
}

// Appends collection `c`'s array to `out`.
Status append_collection(Connection& connection, std::size_t c, ExtensionEntries* entries,
                         const KeptPlan& plan, StoredDocumentText& document, std::string& out) {
  CollectionWriter writer(c, entries, plan.sources[c]);
  Result<std::size_t> count = writer.write(connection, out, document.kept[c]);
  if (!count) return fail(count.error());
  document.record_counts[c] = *count;
  return {};
}

}  // namespace

Result<std::optional<StoredDocumentText>> load_document_text(Connection& connection,
                                                             const KeptKeys& kept) {
  const KeptPlan plan = plan_of(kept);
  // One snapshot for every statement below; it only reads.
  Result<Transaction> snapshot = Transaction::begin(connection);
  if (!snapshot) return fail(snapshot.error());

  Result<std::optional<std::string>> settings_text = select_setting(connection, kShopSettingsKey);
  if (!settings_text) return fail(settings_text.error());
  Result<std::optional<std::string>> extensions_text =
      select_setting(connection, kExtensionsKey, kExtensionReadingRoom);
  // Both records are read before the rows, whose records take their
  // entries, and reported damaged (or of the wrong type) after them, as
  // load_document reports it.
  const bool has_extension_record = extensions_text && extensions_text->has_value();
  std::optional<ExtensionEntries> entries;
  if (has_extension_record) entries = ExtensionEntries::read(**extensions_text, plan.extras);
  const Result<json> settings = parse_setting_record(*settings_text);
  ExtensionMembers members = entries ? entries->take_members() : ExtensionMembers{};

  StoredDocumentText document;
  document.has_extension_record = has_extension_record;
  document.waitlist = std::move(members.waitlist).value_or(json::array());
  std::string& out = document.text;
  if (extensions_text) {
    out.reserve(expected_size(*extensions_text));
    extensions_text->reset();
  }
  ExtensionEntries* found = entries ? &*entries : nullptr;
  const auto append_next = [&](std::size_t c, std::string& into) {
    return append_collection(connection, c, found, plan, document, into);
  };
  std::string staff;  // read before the services, as load_document reads them; written after
  append_member_key(out, kAppointmentsMember);
  if (Status read = append_next(kAppointmentsLayout, out); !read) return fail(read.error());
  append_member_key(out, kClientsMember);
  if (Status read = append_next(kClientsLayout, out); !read) return fail(read.error());
  if (Status read = append_next(kStaffLayout, staff); !read) return fail(read.error());
  if (Status written = append_whole_members(out, members); !written) return fail(written.error());
  append_member_key(out, kServicesMember);
  if (Status read = append_next(kServicesLayout, out); !read) return fail(read.error());

  const bool no_records =
      std::ranges::all_of(document.record_counts, [](std::size_t count) { return count == 0; });
  if (!*settings_text && no_records) return std::nullopt;
  if (!settings) return fail(settings.error());
  if (!extensions_text) return fail(extensions_text.error());
  if (has_extension_record && !entries) return fail(kDamagedFileText, ErrorKind::kDamagedStore);
  document.settings = *settings;
  if (Status written = append_member(out, kSettingsMember, document.settings); !written) {
    return fail(written.error());
  }
  append_member_key(out, kStaffMember);
  out += staff;
  if (Status written = append_member(out, kWaitlistMember, document.waitlist); !written) {
    return fail(written.error());
  }
  out += '}';
  return document;
}

Result<std::optional<StoredDocumentText>> load_document_text(const fs::path& database,
                                                             const KeptKeys& kept) {
  Result<Connection> connection = open_database(database);
  if (!connection) return fail(connection.error());
  return load_document_text(*connection, kept);
}

}  // namespace orvane
