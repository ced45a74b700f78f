// Time as the core sees it: a wall clock for dates and stored times, and a
// monotonic clock for waits and lock-outs. Injected so tests can set both.
#pragma once

#include <chrono>

namespace orvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
  virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
};

// The machine's own clocks.
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point wall_now() const override {
    return std::chrono::system_clock::now();
  }
  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::now();
  }
};

}  // namespace orvane
