// The first record of a collection for each `id`, found without a scan, so
// that matching every appointment of a document against the employees or the
// stored appointments stays linear.
//
// Ids are compared as JSON values (json_equal), an absent id counting as
// null. Text ids are hashed; records whose id is anything else are rare
// (the store refuses them) and are searched in order.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

class FirstRecordById {
 public:
  // An index of nothing.
  FirstRecordById() = default;
  // Indexes `records` when it is an array; anything else indexes nothing.
  // `records` must outlive the index and stay unchanged.
  explicit FirstRecordById(const nlohmann::json& records);

  FirstRecordById(const FirstRecordById&) = delete;
  FirstRecordById& operator=(const FirstRecordById&) = delete;
  FirstRecordById(FirstRecordById&&) = default;
  FirstRecordById& operator=(FirstRecordById&&) = default;

  // The position in the array of the first record whose `id` equals `id`.
  std::optional<std::size_t> position_of(const nlohmann::json& id) const;

  // That record itself, or null when there is none.
  const nlohmann::json* find(const nlohmann::json& id) const;

 private:
  const nlohmann::json* records_ = nullptr;
  std::unordered_map<std::string_view, std::size_t> text_ids_;
  std::vector<std::size_t> other_ids_;  // positions, in array order
};

}  // namespace orvane
