/*
 * Builds the index once over an array of records and answers lookups from it: text ids through a
 * hash map whose keys view the records' own strings, every other id by an in-order scan of the
 * positions kept aside.
 */
#include "storage/record_index.h"

#include "storage/json_values.h"

namespace orvane {

using nlohmann::json;

FirstRecordById::FirstRecordById(const json& records) {
  if (!records.is_array()) return;
  records_ = &records;
  text_ids_.reserve(records.size());
  for (std::size_t position = 0; position < records.size(); ++position) {
    const json& id = field(records[position], "id");
    if (id.is_string()) {
      // try_emplace leaves an earlier entry in place, so a repeated text id keeps its first
      // record's position.
      text_ids_.try_emplace(text_or_empty(id), position);  // keeps the first
    } else {
      other_ids_.push_back(position);
    }
  }
}

std::optional<std::size_t> FirstRecordById::position_of(const json& id) const {
  if (records_ == nullptr) return std::nullopt;
  if (id.is_string()) {
    const auto found = text_ids_.find(text_or_empty(id));
    if (found == text_ids_.end()) return std::nullopt;
    return found->second;
  }
  for (std::size_t position : other_ids_) {
    if (json_equal(field((*records_)[position], "id"), id)) return position;
  }
  return std::nullopt;
}

const json* FirstRecordById::find(const json& id) const {
  const std::optional<std::size_t> position = position_of(id);
  return position ? &(*records_)[*position] : nullptr;
}

}  // namespace orvane
