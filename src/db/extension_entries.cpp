// The extension record parsed whole, then read entry by entry into value
// texts.
#include "db/extension_entries.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <utility>

#include <simdjson.h>

#include "db/document_members.h"
#include "db/stored_json.h"
#include "files/json_file.h"
#include "text/json_text.h"

namespace orvane {

using nlohmann::json;

namespace {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using ElementType = simdjson::dom::element_type;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

template <class Integer>
void append_integer(std::string& out, Integer number) {
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(std::begin(digits), written.ptr);
}

// The library's value of a parsed element. Recurses as deep as the element
// nests, which the parser bounds (kMaxStoredDepth).
json value_of(Element element) {
  switch (element.type()) {
    case ElementType::ARRAY: {
      json array = json::array();
      for (Element item : simdjson::dom::array(element)) array.push_back(value_of(item));
      return array;
    }
    case ElementType::OBJECT: {
      // A later member with the same key replaces the earlier, as the
      // library's own parser does.
      json object = json::object();
      for (const auto [key, value] : Object(element)) object[std::string(key)] = value_of(value);
      return object;
    }
    case ElementType::INT64:
      return json(std::int64_t{element.get_int64()});
    case ElementType::UINT64:
      return json(std::uint64_t{element.get_uint64()});
    case ElementType::DOUBLE:
      return json(double{element.get_double()});
    case ElementType::STRING:
      return json(std::string(std::string_view(element.get_string())));
    case ElementType::BOOL:
      return json(bool{element.get_bool()});
    case ElementType::NULL_VALUE:
      break;
  }
  return json(nullptr);
}

// Appends the element's compact text as the JSON writer gives it for the
// library's value (an object's keys sorted, each once), and sets `kept` to
// that value when it is given. A leaf is written without building a value.
bool append_value(std::string& out, Element element, json* kept) {
  switch (element.type()) {
    case ElementType::STRING:
      // The parser has checked the text.
      append_valid_json_string(out, std::string_view(element.get_string()));
      break;
    case ElementType::INT64:
      append_integer(out, std::int64_t{element.get_int64()});
      break;
    case ElementType::UINT64:
      append_integer(out, std::uint64_t{element.get_uint64()});
      break;
    case ElementType::DOUBLE:
      append_json_number(out, double{element.get_double()});
      break;
    case ElementType::BOOL:
      out += bool{element.get_bool()} ? "true" : "false";
      break;
    case ElementType::NULL_VALUE:
      out += "null";
      break;
    case ElementType::ARRAY:
    case ElementType::OBJECT: {
      json value = value_of(element);
      if (!append_json_text(out, value, JsonForm::kCompact)) return false;
      if (kept != nullptr) *kept = std::move(value);
      return true;
    }
  }
  if (kept != nullptr) *kept = value_of(element);
  return true;
}

}  // namespace

// Reads the parsed record member by member into `out`. The parser checks
// what parse_stored_record checks, and refuses a little more (a leading
// byte order mark, integers beyond 64 bits): the caller then falls back on
// the load that builds the document.
class ExtensionEntryReader {
 public:
  ExtensionEntryReader(ExtensionEntries& out, const KeptExtras& kept) : out_(out) {
    for (std::size_t c = 0; c < kCollectionLayouts.size(); ++c) {
      std::vector<std::size_t>& slots = kept_slot_[c];
      slots.assign(kCollectionLayouts[c].extra_keys.size(), kNone);
      for (std::size_t extra = 0; extra < slots.size() && extra < kept[c].size(); ++extra) {
        if (kept[c][extra]) slots[extra] = kept_count_[c]++;
      }
    }
  }

  ExtensionEntryReader(const ExtensionEntryReader&) = delete;
  ExtensionEntryReader& operator=(const ExtensionEntryReader&) = delete;

  // A later copy of a member replaces the earlier.
  bool read(Element record) {
    if (!record.is_object()) return true;
    for (const auto [name, value] : Object(record)) {
      if (!read_member(name, value)) return false;
    }
    return true;
  }

 private:
  using Collection = ExtensionEntries::Collection;

  // A member taken whole, a collection's map, or one the document does not
  // keep.
  bool read_member(std::string_view name, Element value) {
    if (std::optional<json>* whole = whole_member(name)) {
      *whole = value_of(value);
      return true;
    }
    for (std::size_t c = 0; c < kCollectionLayouts.size(); ++c) {
      if (kCollectionLayouts[c].meta_member != name) continue;
      out_.collections_[c] = Collection{};
      if (value.is_object() && !read_map(c, value)) return false;
    }
    return true;
  }

  std::optional<json>* whole_member(std::string_view name) {
    ExtensionMembers& members = out_.members_;
    if (name == kRolesMember) return &members.roles;
    if (name == kRoleColorsMember) return &members.role_colors;
    if (name == kWaitlistMember) return &members.waitlist;
    return nullptr;
  }

  // Every entry counts, even one that is no object: a later entry with the
  // same id replaces the earlier one whatever it holds.
  bool read_map(std::size_t c, Element map) {
    const CollectionLayout& layout = kCollectionLayouts[c];
    const Object entries(map);
    reserve(c, entries.size());
    for (const auto [id, entry] : entries) {
      const std::size_t added = begin_entry(c, id);
      if (!entry.is_object()) continue;
      for (const auto [key, value] : Object(entry)) {
        const auto extra = std::ranges::find(layout.extra_keys, key);
        if (extra == layout.extra_keys.end()) continue;
        const auto index = static_cast<std::size_t>(extra - layout.extra_keys.begin());
        if (!read_extra(c, added, index, value)) return false;
      }
    }
    return true;
  }

  void reserve(std::size_t c, std::size_t entries) {
    Collection& collection = out_.collections_[c];
    collection.entries.reserve(entries);
    collection.ids.reserve(entries);
    collection.values.reserve(entries * kCollectionLayouts[c].extra_keys.size());
    collection.kept.reserve(entries * kept_count_[c]);
  }

  // The new entry's position in the collection's entries.
  std::size_t begin_entry(std::size_t c, std::string_view id) {
    Collection& collection = out_.collections_[c];
    collection.ids.push_back({out_.ids_.size(), id.size()});
    out_.ids_.insert(out_.ids_.end(), id.begin(), id.end());
    collection.entries.push_back({{}, collection.values.size(), collection.kept.size(), false});
    collection.values.resize(collection.values.size() + kCollectionLayouts[c].extra_keys.size());
    collection.kept.resize(collection.kept.size() + kept_count_[c]);
    return collection.entries.size() - 1;
  }

  // Writes the value's text over an earlier one of the same key, and keeps
  // the value when the key's values are kept.
  bool read_extra(std::size_t c, std::size_t entry, std::size_t extra, Element value) {
    Collection& collection = out_.collections_[c];
    const ExtensionEntries::Entry& owner = collection.entries[entry];
    const std::size_t slot = kept_slot_[c][extra];
    json* kept = slot == kNone ? nullptr : &collection.kept[owner.first_kept + slot];
    std::string& texts = out_.value_texts_;
    const std::size_t offset = texts.size();
    if (!append_value(texts, value, kept)) return false;
    collection.values[owner.first_value + extra] = {offset, texts.size() - offset};
    return true;
  }

  ExtensionEntries& out_;
  std::array<std::vector<std::size_t>, kCollectionLayouts.size()> kept_slot_;  // per extra key
  std::array<std::size_t, kCollectionLayouts.size()> kept_count_{};
};

namespace {

// Parses a stored record with the parser's buffers sized to it; false when
// it is not one a load accepts (or one of the few the parser refuses).
bool parse_record(simdjson::dom::parser& parser, const std::string& text, Element& record) {
  // Nesting as deep as a stored record may hold, and no deeper.
  return parser.allocate(text.size(), kMaxStoredDepth) == simdjson::SUCCESS &&
         parser.parse(text).get(record) == simdjson::SUCCESS;
}

}  // namespace

std::optional<json> read_extension_member(const std::string& text, std::string_view name) {
  simdjson::dom::parser parser;
  Element record;
  if (!parse_record(parser, text, record)) return parse_stored_member(text, name);
  json member;
  if (!record.is_object()) return member;
  // A later copy of the member replaces the earlier.
  for (const auto [key, value] : Object(record)) {
    if (key == name) member = value_of(value);
  }
  return member;
}

std::optional<ExtensionEntries> ExtensionEntries::read(const std::string& text,
                                                       const KeptExtras& kept) {
  simdjson::dom::parser parser;
  Element record;
  if (!parse_record(parser, text, record)) return std::nullopt;
  ExtensionEntries entries;
  // The values' texts come to about the record's size.
  entries.value_texts_.reserve(text.size());
  ExtensionEntryReader reader(entries, kept);
  if (!reader.read(record)) return std::nullopt;
  // The parser's strings die with it; value_texts_ and ids_ hold copies.
  entries.finish();
  return entries;
}

void ExtensionEntries::finish() {
  for (Collection& collection : collections_) {
    for (std::size_t i = 0; i < collection.entries.size(); ++i) {
      const ValueSpan id = collection.ids[i];
      collection.entries[i].id = std::string_view(ids_.data() + id.offset, id.length);
    }
    collection.ids.clear();
    // Stable, so that among equal ids the last entry in the record stays last.
    std::ranges::stable_sort(collection.entries, std::less<>(), &Entry::id);
    const auto duplicates = std::ranges::unique(
        collection.entries.rbegin(), collection.entries.rend(), std::equal_to<>(), &Entry::id);
    collection.entries.erase(collection.entries.begin(), duplicates.begin().base());
  }
}

ExtensionEntries::Entry* ExtensionEntries::find(std::size_t collection, std::string_view id) {
  std::vector<Entry>& entries = collections_[collection].entries;
  const auto found = std::ranges::lower_bound(entries, id, std::less<>(), &Entry::id);
  return found != entries.end() && found->id == id ? &*found : nullptr;
}

std::string_view ExtensionEntries::value_text(std::size_t collection, const Entry& entry,
                                              std::size_t extra) const {
  const ValueSpan span = collections_[collection].values[entry.first_value + extra];
  return std::string_view(value_texts_).substr(span.offset, span.length);
}

json ExtensionEntries::take_kept(std::size_t collection, const Entry& entry, std::size_t kept) {
  return std::move(collections_[collection].kept[entry.first_kept + kept]);
}

}  // namespace orvane
