// The extension record read for a load that writes the document as text:
// each collection's entries with the compact text of their values, found by
// record id, and whole values only where the caller asks for them. Nothing
// of an entry is built as a JSON object, which for a large document would
// cost more to build and free than reading the record itself.
//
// Reads exactly what merge_extension_record (extension_record.h) merges: an
// entry counts only when it is an object; only the collection's extra keys
// count; a later key of an entry, entry of a map, map or whole member
// replaces the earlier one. The record must be one a load accepts, except
// that a leading byte order mark or an integer beyond 64 bits is refused.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/document_layout.h"
#include "db/extension_record.h"

namespace orvane {

inline constexpr std::size_t kExtensionReadingRoom = 64;

// Per collection of kCollectionLayouts, in its order: for each extra key, in
// the order of the layout's extra_keys, whether its values are kept whole.
using KeptExtras = std::array<std::vector<bool>, kCollectionLayouts.size()>;

class ExtensionEntries {
 public:
  // One record's entry.
  struct Entry {
    std::string_view id;
    std::size_t first_value;  // of extra_keys.size() slots in the collection's values
    std::size_t first_kept;   // of the kept extras' slots in the collection's kept values
    bool taken = false;       // for the caller: a record has used the entry
  };

  // Reads `text`; no value when it is not a record a load accepts
  // (parse_stored_record in stored_json.h), or is one of those above. The
  // parser reads past the end of the text in blocks: a text without
  // kExtensionReadingRoom bytes of room past its end is copied first.
  static std::optional<ExtensionEntries> read(const std::string& text, const KeptExtras& kept);

  ExtensionEntries(ExtensionEntries&&) = default;
  ExtensionEntries& operator=(ExtensionEntries&&) = default;

  // The entry for `id` in collection `collection`, or nullptr.
  Entry* find(std::size_t collection, std::string_view id);

  // The compact text of the entry's value under extra key `extra`, or an
  // empty view when the entry lacks the key.
  std::string_view value_text(std::size_t collection, const Entry& entry, std::size_t extra) const;

  // The kept value under the `kept`-th kept extra key, null when the entry
  // lacks it; moved out, so each is taken once.
  nlohmann::json take_kept(std::size_t collection, const Entry& entry, std::size_t kept);

  // `roles`, `roleColors` and `waitlist`, moved out.
  ExtensionMembers take_members() { return std::move(members_); }

 private:
  friend class ExtensionEntryReader;

  struct ValueSpan {
    std::size_t offset = 0;
    std::size_t length = 0;  // 0: the entry lacks the key
  };

  struct Collection {
    std::vector<Entry> entries;  // by id once read, the last of each id
    std::vector<ValueSpan> ids;  // in ids_, of each entry while reading
    std::vector<ValueSpan> values;
    std::vector<nlohmann::json> kept;
  };

  ExtensionEntries() = default;
  void finish();

  // Every entry's id, one after the other; a vector, whose moves keep the
  // entries' views valid (a short string's would not).
  std::vector<char> ids_;
  std::string value_texts_;  // every value's compact text, one after the other
  std::array<Collection, kCollectionLayouts.size()> collections_;
  ExtensionMembers members_;
};

// The member `name` of the stored extension record `text` as
// parse_stored_member (stored_json.h) gives it, with the parser above for
// speed and the library's for what that one refuses; only the member is
// built.
std::optional<nlohmann::json> read_extension_member(const std::string& text, std::string_view name);

}  // namespace orvane
