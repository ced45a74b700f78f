// Results across module boundaries: a value or one user-facing error text.
#pragma once

#include <expected>
#include <string>

namespace orvane {

template <class T>
using Result = std::expected<T, std::string>;

// Success without a value, or an error text.
using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace orvane
