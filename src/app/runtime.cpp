#include "app/runtime.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

namespace orvane {

namespace {

std::size_t logical_processors() {
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

// An exception leaving a pool thread would end the process; nothing above the
// task could act on it anyway.
Runtime::Task contained(Runtime::Task task) {
  return [task = std::move(task)] {
    try {
      task();
    } catch (...) {
    }
  };
}

}  // namespace

struct Runtime::Pools {
  Pools(std::size_t workers, std::size_t blocking)
      : worker_pool(workers), blocking_pool(blocking) {}

  // Stops every waiting timer, whose task is then dropped, and refuses new
  // ones, so that joining the pools waits for no timer.
  void stop_timers() {
    std::lock_guard lock(timers_mutex);
    closing = true;
    for (asio::steady_timer* timer : waiting_timers) timer->cancel();
  }

  asio::thread_pool worker_pool;
  asio::thread_pool blocking_pool;
  std::stop_source shutting_down;
  // A timer is only touched under this lock: by the destructor cancelling
  // it, and by its own completion taking it off the list.
  std::mutex timers_mutex;
  std::set<asio::steady_timer*> waiting_timers;
  bool closing = false;
};

Runtime::Runtime() : Runtime(logical_processors(), kDefaultBlockingThreads) {}

Runtime::Runtime(std::size_t worker_threads, std::size_t blocking_threads)
    : worker_count_(std::max<std::size_t>(1, worker_threads)),
      blocking_count_(std::max<std::size_t>(1, blocking_threads)),
      pools_(std::make_unique<Pools>(worker_count_, blocking_count_)) {}

Runtime::~Runtime() {
  pools_->shutting_down.request_stop();
  pools_->stop_timers();
  // Workers first: a worker task may still be handing work to the blocking pool.
  pools_->worker_pool.join();
  pools_->blocking_pool.join();
}

std::stop_token Runtime::stop_token() const { return pools_->shutting_down.get_token(); }

void Runtime::spawn(Task task) {
  asio::post(pools_->worker_pool, contained(std::move(task)));
}

void Runtime::spawn_blocking(Task task) {
  asio::post(pools_->blocking_pool, contained(std::move(task)));
}

void Runtime::run_after(std::chrono::steady_clock::duration delay, Task task) {
  Pools& pools = *pools_;
  std::unique_lock lock(pools.timers_mutex);
  if (pools.closing) {
    lock.unlock();
    task = nullptr;  // dropped here, without the lock held
    return;
  }
  auto timer = std::make_shared<asio::steady_timer>(pools.worker_pool, delay);
  pools.waiting_timers.insert(timer.get());
  timer->async_wait([&pools, timer, task = contained(std::move(task))](std::error_code error) {
    {
      std::lock_guard done(pools.timers_mutex);
      pools.waiting_timers.erase(timer.get());
    }
    if (!error) task();
  });
}

}  // namespace orvane
