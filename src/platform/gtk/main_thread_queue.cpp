/*
 * Tasks from any thread gather under a mutex. At most one GLib idle source is scheduled at a time,
 * and it runs them as one batch on the main context. Closing drops the waiting tasks and cancels
 * that source.
 */
#include "platform/gtk/main_thread_queue.h"

#include <glib.h>

#include <utility>

namespace orvane {

MainThreadQueue::MainThreadQueue() : main_thread_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() { close(); }

void MainThreadQueue::post(Task task) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    task = nullptr;  // destroyed outside the lock: it may post again
    return;
  }
  waiting_.push_back(std::move(task));
  // Only the first task after a drain schedules a source; later ones join that batch until
  // run_waiting resets source_id_.
  if (source_id_ == 0) source_id_ = g_idle_add_full(G_PRIORITY_DEFAULT, &drain, this, nullptr);
}

void MainThreadQueue::close() {
  // The dropped tasks are destroyed after the lock is released, since their destructors may call
  // post.
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(waiting_);
    if (source_id_ != 0) g_source_remove(source_id_);
    source_id_ = 0;
  }
}

int MainThreadQueue::drain(void* self) {
  static_cast<MainThreadQueue*>(self)->run_waiting();
  return G_SOURCE_REMOVE;
}

void MainThreadQueue::run_waiting() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(waiting_);
    source_id_ = 0;
  }
  for (Task& task : batch) {
    try {
      if (task) task();
    } catch (...) {
      // Nothing may unwind into GLib; a task answers its own errors.
    }
    task = nullptr;
  }
}

}  // namespace orvane
