// A lock that admits one holder and never makes anyone wait.
//
// try_lock answers a guard, or nothing while another holder has it. The
// guard may be dropped on a different thread than the one that took it, so a
// task can take it on one worker and finish on another. Nothing is poisoned:
// the guarded value holds no invariant that a failed holder could break.
#pragma once

#include <atomic>
#include <optional>
#include <utility>
#include <variant>

namespace orvane {

template <class T = std::monostate>
class SingleHolderLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr) owner_->held_.store(false, std::memory_order_release);
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class SingleHolderLock;
    explicit Guard(SingleHolderLock* owner) : owner_(owner) {}

    SingleHolderLock* owner_;
  };

  SingleHolderLock() = default;
  SingleHolderLock(const SingleHolderLock&) = delete;
  SingleHolderLock& operator=(const SingleHolderLock&) = delete;

  std::optional<Guard> try_lock() {
    if (held_.exchange(true, std::memory_order_acquire)) return std::nullopt;
    return Guard(this);
  }

  bool held() const { return held_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> held_{false};
  T value_{};
};

}  // namespace orvane
