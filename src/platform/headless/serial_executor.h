// The headless host's main thread: one thread that runs posted tasks one at
// a time, in the order they were posted.
//
// It lives as long as its owner, so work handed to the main thread while the
// core shuts down still runs. A task that throws is reported on standard
// error and the thread goes on with the next one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

class SerialExecutor {
 public:
  using Task = std::function<void()>;

  // Starts the thread.
  SerialExecutor();
  // Waits for the running task, drops the queued ones and joins the thread.
  ~SerialExecutor();

  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  // Queues `task`; safe from any thread, including the executor's own.
  void post(Task task);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace orvane
