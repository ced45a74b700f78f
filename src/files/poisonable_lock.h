// A blocking mutual-exclusion lock around a value that stays poisoned for the
// life of the process once a holder leaves by an exception.
//
// Invariant: the guarded value is only reachable through a Guard, and a Guard
// only exists while the mutex is held. A holder that unwinds marks the lock
// poisoned, because the value may have been left half-changed. A Guard must
// be released on the thread that took it.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace orvane {

template <class T>
class PoisonableLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          exceptions_at_start_(other.exceptions_at_start_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_at_start_) {
        owner_->poisoned_.store(true);
      }
      owner_->mutex_.unlock();
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableLock;
    explicit Guard(PoisonableLock* owner)
        : owner_(owner), exceptions_at_start_(std::uncaught_exceptions()) {}

    PoisonableLock* owner_;
    int exceptions_at_start_;
  };

  PoisonableLock() = default;
  explicit PoisonableLock(T value) : value_(std::move(value)) {}
  PoisonableLock(const PoisonableLock&) = delete;
  PoisonableLock& operator=(const PoisonableLock&) = delete;

  // Waits without a time-out. Answers a held guard, or no guard when the lock
  // is poisoned (the mutex is released again at once).
  std::optional<Guard> lock() {
    mutex_.lock();
    if (poisoned_.load()) {
      mutex_.unlock();
      return std::nullopt;
    }
    return Guard(this);
  }

  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace orvane
