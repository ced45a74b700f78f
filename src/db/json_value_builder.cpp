#include "db/json_value_builder.h"

#include <utility>

namespace orvane {

using nlohmann::json;

void JsonValueBuilder::begin(json& slot) {
  slot_ = &slot;
  open_.clear();
}

void JsonValueBuilder::leaf(json&& value) {
  place(std::move(value));
  finish_when_complete();
}

void JsonValueBuilder::open(json&& container) { open_.push_back(&place(std::move(container))); }

void JsonValueBuilder::close() {
  open_.pop_back();
  finish_when_complete();
}

void JsonValueBuilder::key(json::string_t&& name) { key_ = std::move(name); }

// The value itself, an element of the innermost open array or a member of
// the innermost open object. Only the innermost container grows, so the
// addresses of the open ones stay valid.
json& JsonValueBuilder::place(json&& value) {
  if (open_.empty()) {
    *slot_ = std::move(value);
    return *slot_;
  }
  json& parent = *open_.back();
  if (parent.is_array()) {
    parent.push_back(std::move(value));
    return parent.back();
  }
  json& member = parent[std::move(key_)];
  member = std::move(value);
  return member;
}

void JsonValueBuilder::finish_when_complete() {
  if (open_.empty()) slot_ = nullptr;
}

}  // namespace orvane
