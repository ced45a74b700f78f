// A one-shot signal between a test and the tasks it starts. Waiters hold a
// copy of the future and wait with a generous time-out, so a fault makes a
// test fail rather than hang.
#pragma once

#include <atomic>
#include <chrono>
#include <future>

namespace orvane::testing_support {

inline constexpr auto kPatience = std::chrono::seconds(30);

inline bool ready_in_time(const std::shared_future<void>& future) {
  return future.wait_for(kPatience) == std::future_status::ready;
}

class Gate {
 public:
  Gate() = default;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Safe to call from several threads; only the first call counts.
  void open() {
    if (!opened_.exchange(true)) promise_.set_value();
  }
  std::shared_future<void> waiter() const { return future_; }
  bool opens_in_time() const { return ready_in_time(future_); }

 private:
  std::atomic<bool> opened_{false};
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
};

}  // namespace orvane::testing_support
