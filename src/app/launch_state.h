// What the launch hand-over between the splash and the main window knows.
// The flags are only ever set, never cleared; the splash time is written once.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace orvane {

struct LaunchState {
  std::mutex splash_mutex;
  std::optional<std::chrono::steady_clock::time_point> splash_shown_at;  // behind splash_mutex
  std::atomic<bool> ready{false};    // the main page has finished starting
  std::atomic<bool> entered{false};  // the owner entered from the splash
};

}  // namespace orvane
