// The extension record: its text written member by member in sorted key
// order, and read entry by entry into the records.
#include "db/extension_record.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/document_layout.h"
#include "db/document_members.h"
#include "db/json_value_builder.h"
#include "files/json_file.h"
#include "text/json_text.h"
#include "text/record_members.h"

namespace orvane {
namespace {

using nlohmann::json;

// The records that get an entry, by id in byte order: one per text id, the
// last record that has it.
std::vector<std::pair<std::string_view, const json*>> entries_by_id(const json& records) {
  std::vector<std::pair<std::string_view, const json*>> entries;
  entries.reserve(records.size());
  for (const json& record : records) {
    const json* id = member_of(record, "id");
    if (id != nullptr && id->is_string()) {
      entries.emplace_back(id->get_ref<const json::string_t&>(), &record);
    }
  }
  constexpr auto kId = &std::pair<std::string_view, const json*>::first;
  // Stable, so that among equal ids the last record in array order stays last.
  std::ranges::stable_sort(entries, std::less<>(), kId);
  const auto duplicates =
      std::ranges::unique(entries.rbegin(), entries.rend(), std::equal_to<>(), kId);
  entries.erase(entries.begin(), duplicates.begin().base());
  return entries;
}

// The collection's extra keys in the order an object writes them.
std::vector<std::string_view> sorted_extra_keys(const CollectionLayout& layout) {
  std::vector<std::string_view> keys(layout.extra_keys.begin(), layout.extra_keys.end());
  std::ranges::sort(keys);
  return keys;
}

// `values` holds the record's value under each of `keys`, or nullptr.
Status append_entry(std::string& out, std::span<const std::string_view> keys,
                    std::span<const json*> values) {
  out += '{';
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ',';
    if (Status key = append_json_string(out, keys[i]); !key) return key;
    out += ':';
    if (values[i] == nullptr) {
      out += "null";
    } else if (Status written = append_json_text(out, *values[i], JsonForm::kCompact); !written) {
      return written;
    }
  }
  out += '}';
  return {};
}

Status append_meta_map(std::string& out, const json& document, const CollectionLayout& layout) {
  const json* records = member_of(document, layout.collection);
  if (records == nullptr || !records->is_array()) {
    out += "{}";
    return {};
  }
  const std::vector<std::string_view> keys = sorted_extra_keys(layout);
  const MemberLookup lookup(keys);
  std::vector<const json*> values(keys.size());
  out += '{';
  bool first = true;
  for (const auto& [id, record] : entries_by_id(*records)) {
    if (!first) out += ',';
    first = false;
    if (Status key = append_json_string(out, id); !key) return key;
    out += ':';
    lookup.find(*record, values);
    if (Status entry = append_entry(out, keys, values); !entry) return entry;
  }
  out += '}';
  return {};
}

// One member of the record: a collection's meta map, or a copy of the
// document's member with its fallback.
struct RecordMember {
  std::string_view key;
  const CollectionLayout* layout;
  std::string_view fallback;
};

// The members in the order an object writes its keys.
std::vector<RecordMember> record_members() {
  std::vector<RecordMember> members{
      {kRolesMember, nullptr, "[]"},
      {kRoleColorsMember, nullptr, "{}"},
      {kWaitlistMember, nullptr, "[]"}};
  for (const CollectionLayout& layout : kCollectionLayouts) {
    members.push_back({layout.meta_member, &layout, ""});
  }
  std::ranges::sort(members, std::less<>(), &RecordMember::key);
  return members;
}

Status append_member(std::string& out, const json& document, const RecordMember& member) {
  if (member.layout != nullptr) return append_meta_map(out, document, *member.layout);
  const json* value = member_of(document, member.key);
  if (value == nullptr) {
    out += member.fallback;
    return {};
  }
  return append_json_text(out, *value, JsonForm::kCompact);
}

// One collection's records as the reader finds them by id.
class RecordsById {
 public:
  RecordsById(json& records, const CollectionLayout& layout)
      : records_(records), layout_(layout), merged_(records.size(), false) {
    for (std::size_t position = 0; position < records.size(); ++position) {
      const json::string_t* id = id_of(records[position]);
      if (id != nullptr && !first_by_id_.try_emplace(*id, position).second) {
        repeated_.push_back(position);
      }
    }
  }

  const CollectionLayout& layout() const { return layout_; }

  // The record an entry with this id is for, cleared of what an earlier
  // entry with the same id gave it; null when there is none.
  json* record_for_entry(std::string_view id) {
    const auto found = first_by_id_.find(id);
    if (found == first_by_id_.end()) return nullptr;
    json& record = records_[found->second];
    if (merged_[found->second]) clear_extras(record);
    merged_[found->second] = true;
    return &record;
  }

  // A later copy of the whole map replaces the earlier one.
  void clear_all() {
    for (std::size_t position = 0; position < records_.size(); ++position) {
      if (merged_[position]) clear_extras(records_[position]);
      merged_[position] = false;
    }
  }

  bool is_extra_key(std::string_view key) const {
    return std::ranges::find(layout_.extra_keys, key) != layout_.extra_keys.end();
  }

  // Only a table of another layout repeats an id. Each entry serves one
  // record: the first with the id takes the values, and a later one keeps
  // the keys with null.
  void finish() {
    for (std::size_t position : repeated_) {
      json& record = records_[position];
      const json& first = records_[first_by_id_.at(*id_of(record))];
      for (std::string_view key : layout_.extra_keys) {
        if (first.contains(key)) record[std::string(key)] = nullptr;
      }
    }
  }

 private:
  static const json::string_t* id_of(const json& record) {
    const json* id = member_of(record, "id");
    return id != nullptr && id->is_string() ? &id->get_ref<const json::string_t&>() : nullptr;
  }

  void clear_extras(json& record) const {
    for (std::string_view key : layout_.extra_keys) record.erase(key);
  }

  json& records_;
  const CollectionLayout& layout_;
  std::unordered_map<std::string_view, std::size_t> first_by_id_;
  std::vector<std::size_t> repeated_;  // positions of records whose id came before
  std::vector<bool> merged_;           // records an entry was merged into
};

// The parser's events over a stored extension record. Checks what
// parse_stored_record checks (the parser itself refuses text that is not
// valid UTF-8) and builds only the values the document keeps, in place.
//
// Nesting, by the number of containers open around an event: 1 inside the
// record, 2 inside a collection's map, 3 inside one entry.
class ExtensionReader {
 public:
  explicit ExtensionReader(std::span<json, kCollectionLayouts.size()> collections) {
    collections_.reserve(kCollectionLayouts.size());
    for (std::size_t i = 0; i < kCollectionLayouts.size(); ++i) {
      collections_.emplace_back(collections[i], kCollectionLayouts[i]);
    }
  }

  ExtensionReader(const ExtensionReader&) = delete;
  ExtensionReader& operator=(const ExtensionReader&) = delete;

  ExtensionMembers finish() {
    for (RecordsById& collection : collections_) collection.finish();
    return std::move(members_);
  }

  // The parser's event interface.
  bool null() { return leaf(nullptr); }
  bool boolean(bool value) { return leaf(value); }
  bool number_integer(json::number_integer_t value) { return leaf(value); }
  bool number_unsigned(json::number_unsigned_t value) { return leaf(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return leaf(value); }
  bool string(json::string_t& value) {
    if (builder_.active()) builder_.leaf(json(std::move(value)));
    return true;
  }
  bool binary(json::binary_t& value) {
    if (builder_.active()) builder_.leaf(json(std::move(value)));
    return true;
  }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    if (builder_.active()) {
      builder_.key(std::move(name));
    } else if (depth_ == 1) {
      select_member(name);
    } else if (depth_ == 2 && in_map_) {
      entry_record_ = map_->record_for_entry(name);
    } else if (depth_ == 3 && in_entry_ && map_->is_extra_key(name)) {
      builder_.begin((*entry_record_)[std::move(name)]);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  template <class Value>
  bool leaf(Value value) {
    if (builder_.active()) builder_.leaf(json(value));
    return true;
  }

  bool open(bool object) {
    if (depth_ == kMaxStoredDepth) return false;
    if (builder_.active()) {
      builder_.open(object ? json::object() : json::array());
    } else if (depth_ == 1 && map_ != nullptr && object) {
      in_map_ = true;
    } else if (depth_ == 2 && in_map_ && entry_record_ != nullptr && object) {
      in_entry_ = true;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (builder_.active()) {
      builder_.close();
    } else if (depth_ == 2) {
      in_entry_ = false;
    } else if (depth_ == 1) {
      in_map_ = false;
    }
    return true;
  }

  // A member of the record: one taken whole, a collection's map, or one the
  // document does not keep. A later copy of a member replaces the earlier.
  void select_member(std::string_view name) {
    map_ = nullptr;
    entry_record_ = nullptr;
    if (std::optional<json>* whole = whole_member(name)) {
      builder_.begin(whole->emplace());
      return;
    }
    for (RecordsById& collection : collections_) {
      if (collection.layout().meta_member != name) continue;
      collection.clear_all();
      map_ = &collection;
    }
  }

  std::optional<json>* whole_member(std::string_view name) {
    if (name == kRolesMember) return &members_.roles;
    if (name == kRoleColorsMember) return &members_.role_colors;
    if (name == kWaitlistMember) return &members_.waitlist;
    return nullptr;
  }

  std::vector<RecordsById> collections_;
  ExtensionMembers members_;
  JsonValueBuilder builder_;
  int depth_ = 0;
  RecordsById* map_ = nullptr;     // the collection whose map is the member being read
  bool in_map_ = false;            // inside that map, which is an object
  json* entry_record_ = nullptr;   // the record of the entry being read
  bool in_entry_ = false;          // inside that entry, which is an object
};

}  // namespace

Result<std::string> extension_record_text(const json& document) {
  static const std::vector<RecordMember> kMembers = record_members();
  std::string text;
  text += '{';
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    if (i > 0) text += ',';
    if (Status key = append_json_string(text, kMembers[i].key); !key) return fail(key.error());
    text += ':';
    if (Status value = append_member(text, document, kMembers[i]); !value) {
      return fail(value.error());
    }
  }
  text += '}';
  return text;
}

std::optional<ExtensionMembers> merge_extension_record(
    std::string_view text, std::span<json, kCollectionLayouts.size()> collections) {
  ExtensionReader reader(collections);
  if (!json::sax_parse(text, &reader)) return std::nullopt;
  return reader.finish();
}

}  // namespace orvane
