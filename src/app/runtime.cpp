#include "app/runtime.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <asio/post.hpp>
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

  asio::thread_pool worker_pool;
  asio::thread_pool blocking_pool;
};

Runtime::Runtime() : Runtime(logical_processors(), kDefaultBlockingThreads) {}

Runtime::Runtime(std::size_t worker_threads, std::size_t blocking_threads)
    : worker_count_(std::max<std::size_t>(1, worker_threads)),
      blocking_count_(std::max<std::size_t>(1, blocking_threads)),
      pools_(std::make_unique<Pools>(worker_count_, blocking_count_)) {}

Runtime::~Runtime() {
  // Workers first: a worker task may still be handing work to the blocking pool.
  pools_->worker_pool.join();
  pools_->blocking_pool.join();
}

void Runtime::spawn(Task task) {
  asio::post(pools_->worker_pool, contained(std::move(task)));
}

void Runtime::spawn_blocking(Task task) {
  asio::post(pools_->blocking_pool, contained(std::move(task)));
}

}  // namespace orvane
