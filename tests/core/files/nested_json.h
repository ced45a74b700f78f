// Deeply nested JSON values for the suites that test the depth limit.
#pragma once

#include <nlohmann/json.hpp>

namespace orvane::testing_support {

// `depth` arrays, each holding the next. Built by moves: a copy of a deep
// value recurses once per level.
inline nlohmann::json nested_arrays(int depth) {
  nlohmann::json value = nlohmann::json::array();
  for (int level = 1; level < depth; ++level) {
    nlohmann::json outer = nlohmann::json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

}  // namespace orvane::testing_support
