// What the store keeps in a collection's columns for one record: the values
// a save binds, and from which the size of the store's form of a document is
// measured (storage/compact_size.h), so that both follow one rule.
//
// A column takes its value from the record's member under the column's
// `source` key; a text column whose source holds no text falls back to its
// `legacy_source` key, then to its default; a member of another type than
// the column's gets the column's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/document_layout.h"
#include "text/record_members.h"

namespace orvane {

// The members a collection's columns take their values from, found in one
// pass per record: each column's source, then the legacy sources.
class ColumnSources {
 public:
  explicit ColumnSources(const CollectionLayout& layout);

  ColumnSources(const ColumnSources&) = delete;
  ColumnSources& operator=(const ColumnSources&) = delete;

  void read(const nlohmann::json& record) { lookup_.find(record, found_); }

  // The member of column `i` in the record last read, or nullptr.
  const nlohmann::json* value(std::size_t i) const { return found_[i]; }
  const nlohmann::json* legacy_value(std::size_t i) const {
    return legacy_at_[i] == kNone ? nullptr : found_[legacy_at_[i]];
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  static std::vector<std::string_view> sources_of(const CollectionLayout& layout,
                                                  std::vector<std::size_t>& legacy_at);

  std::vector<std::size_t> legacy_at_;  // before keys_: filled while keys_ is made
  std::vector<std::string_view> keys_;
  MemberLookup lookup_;
  std::vector<const nlohmann::json*> found_;
};

// The value column `column` keeps for the record's `value` and
// `legacy_value` (either nullptr when the record lacks it), by its kind.
std::string_view stored_text(const ColumnLayout& column, const nlohmann::json* value,
                             const nlohmann::json* legacy_value);
std::int64_t stored_whole_number(const ColumnLayout& column, const nlohmann::json* value);
double stored_number(const nlohmann::json* value);
bool stored_flag(const ColumnLayout& column, const nlohmann::json* value);

}  // namespace orvane
