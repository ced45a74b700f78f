// Several members of one record found in a single ordered pass over the
// record's members. Looking each up searches the record's tree once per key,
// and the booking document's records are read key by key several times on
// every save; a record's keys are few, so one pass costs less.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {

// The member `key` of `value`, or nullptr when `value` is no object or lacks it.
const nlohmann::json* member_of(const nlohmann::json& value, std::string_view key);

class MemberLookup {
 public:
  // `keys` in the caller's order, each at most once.
  explicit MemberLookup(std::span<const std::string_view> keys);

  MemberLookup(const MemberLookup&) = delete;
  MemberLookup& operator=(const MemberLookup&) = delete;

  std::size_t size() const { return sorted_keys_.size(); }

  // Sets members[i] to the member of `record` under keys[i], or to nullptr
  // when it has none (all nullptr when `record` is no object). `members`
  // holds size() entries.
  void find(const nlohmann::json& record, std::span<const nlohmann::json*> members) const;

 private:
  std::vector<std::string_view> sorted_keys_;  // in the order an object keeps its keys
  std::vector<std::size_t> caller_index_;      // of each sorted key in `keys`
};

}  // namespace orvane
