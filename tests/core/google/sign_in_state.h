// The state of the sign-in whose redirects the suites send, and the query
// field that carries it.
#pragma once

#include <string>

namespace orvane::testing_support {

inline constexpr const char* kState = "s7Yf0mWl1TnLz3kVqB9xR2cJ8dH4gP6eA5uN0oIyZtE";
inline const std::string kS = std::string("state=") + kState;

}  // namespace orvane::testing_support
