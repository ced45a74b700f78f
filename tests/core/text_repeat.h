// A text made of one unit written many times, for the suites' length limits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::testing_support {

inline std::string repeat(std::string_view unit, std::size_t times) {
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

}  // namespace orvane::testing_support
