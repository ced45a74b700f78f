// Poisons the launch state's lock, as a task that failed while holding it
// would.
#pragma once

#include <stdexcept>

#include "app/launch_state.h"

namespace orvane::testing_support {

inline void poison(LaunchState& launch) {
  try {
    auto guard = launch.splash_shown_at.lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace orvane::testing_support
