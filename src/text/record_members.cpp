/*
 * Finds record members by key, either one at a time or several together. For several, the
 * requested keys are sorted once and then walked alongside the object's already ordered members in
 * a single merge-like pass.
 */
#include "text/record_members.h"

#include <algorithm>
#include <numeric>

namespace orvane {

using nlohmann::json;

const json* member_of(const json& value, std::string_view key) {
  const auto member = value.find(key);
  return member == value.end() ? nullptr : &*member;
}

MemberLookup::MemberLookup(std::span<const std::string_view> keys) : caller_index_(keys.size()) {
  std::iota(caller_index_.begin(), caller_index_.end(), std::size_t{0});
  // Sorts positions rather than keys, so each sorted key remembers its caller's slot: keys
  // {"name","id"} give caller_index_ {1,0}.
  std::ranges::sort(caller_index_, {}, [keys](std::size_t i) { return keys[i]; });
  for (std::size_t i : caller_index_) sorted_keys_.push_back(keys[i]);
}

void MemberLookup::find(const json& record, std::span<const json*> members) const {
  std::ranges::fill(members, nullptr);
  if (!record.is_object()) return;
  const auto& object = record.get_ref<const json::object_t&>();
  auto member = object.begin();
  for (std::size_t i = 0; i < sorted_keys_.size(); ++i) {
    while (member != object.end() && std::string_view(member->first) < sorted_keys_[i]) ++member;
    if (member == object.end()) return;
    if (member->first == sorted_keys_[i]) members[caller_index_[i]] = &member->second;
  }
}

}  // namespace orvane
