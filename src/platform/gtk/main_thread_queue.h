// Work handed to the GTK main thread from any thread.
//
// Tasks run in the order they were posted, from the default GLib main
// context. Once the queue is closed (the event loop has ended), tasks still
// waiting are destroyed without running, and so is every task posted later,
// on the posting thread. A task that must release something on the main
// thread should therefore hold it by raw pointer, so that dropping the task
// leaks it instead of releasing it on the wrong thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // The calling thread becomes the main thread.
  MainThreadQueue();
  ~MainThreadQueue();

  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  void post(Task task);

  // Main thread only: drops the waiting tasks and refuses new ones.
  void close();

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

 private:
  static int drain(void* self);
  void run_waiting();

  const std::thread::id main_thread_;
  std::mutex mutex_;
  std::deque<Task> waiting_;
  unsigned source_id_ = 0;  // the scheduled drain, 0 when none
  bool closed_ = false;
};

}  // namespace orvane
