// What the launch hand-over between the splash and the main window knows.
// The flags are only ever set, never cleared; the splash time is written once,
// by the splash's first report, and later reports leave it as it is.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "files/poisonable_lock.h"

namespace orvane {

struct LaunchState {
  LaunchState() = default;
  LaunchState(const LaunchState&) = delete;
  LaunchState& operator=(const LaunchState&) = delete;

  // When the splash page first reported that it had painted (monotonic).
  PoisonableLock<std::optional<std::chrono::steady_clock::time_point>> splash_shown_at;
  std::atomic<bool> ready{false};    // the main page has finished starting
  std::atomic<bool> entered{false};  // the owner entered from the splash
  // Set by the run procedure once the event loop has ended: there is nothing
  // left to hand over to, and a waiting finish_launch must not hold up the
  // runtime's last drain.
  std::atomic<bool> program_ending{false};
};

}  // namespace orvane
