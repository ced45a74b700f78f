/*
 * Runs posted tasks one by one on its own thread. post appends to queue_ under mutex_ and wakes
 * run, which takes the front task, runs it outside the lock and logs any exception.
 */
#include "platform/headless/serial_executor.h"

#include <exception>
#include <iostream>
#include <utility>

namespace orvane {

SerialExecutor::SerialExecutor() : thread_([this] { run(); }) {}

SerialExecutor::~SerialExecutor() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taking the queue under the lock means run finds it empty and no later post can add to it.
    dropped.swap(queue_);
  }
  wake_.notify_all();
  thread_.join();
  // The dropped tasks are destroyed here, outside the lock: their captures
  // may answer pending calls when they go.
}

void SerialExecutor::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SerialExecutor::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // run returns on stopping_ without running the rest of the queue, which was already swapped
      // out.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {
      std::cerr << "orvane-headless: a main-thread task failed: " << error.what() << '\n';
    } catch (...) {
      std::cerr << "orvane-headless: a main-thread task failed\n";
    }
  }
}

}  // namespace orvane
