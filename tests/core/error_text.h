// The text of a result's error, for the suites that check the exact text a
// user reads; none while the result holds a value. An error has no
// comparison of its own, so a suite compares this.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace orvane::testing_support {

template <class T>
std::optional<std::string> error_text(const Result<T>& result) {
  if (result.has_value()) return std::nullopt;
  return result.error().text();
}

}  // namespace orvane::testing_support
