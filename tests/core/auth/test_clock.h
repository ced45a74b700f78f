// A clock that stands still until a test moves it. Its monotonic time is far
// from the machine's, so code that read the machine's clock instead would
// never see a lock-out end.
#pragma once

#include <chrono>
#include <mutex>

#include "base/clock.h"

namespace orvane::testing_support {

class TestClock final : public Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using SteadyTime = std::chrono::steady_clock::time_point;

  static constexpr WallTime kWallStart = WallTime(std::chrono::seconds(1'700'000'000));
  static constexpr SteadyTime kSteadyStart = SteadyTime(std::chrono::hours(24 * 365 * 40));

  WallTime wall_now() const override {
    std::lock_guard lock(mutex_);
    return wall_;
  }
  SteadyTime monotonic_now() const override {
    std::lock_guard lock(mutex_);
    return steady_;
  }

  void set_wall(WallTime wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
  }
  void advance(std::chrono::nanoseconds step) {
    std::lock_guard lock(mutex_);
    steady_ += step;
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(step);
  }

 private:
  mutable std::mutex mutex_;
  WallTime wall_ = kWallStart;
  SteadyTime steady_ = kSteadyStart;
};

}  // namespace orvane::testing_support
