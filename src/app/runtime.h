// The asynchronous runtime: a worker pool for asynchronous commands, a
// separate blocking pool for work that waits (dialogs, the sign-in callback),
// so that waiting never takes a worker away from other commands, and timers
// for work that is due later, which hold no thread while they wait.
//
// Shutdown drains: the destructor waits for every task already spawned, and
// for the tasks those spawn, before it returns. A task therefore has to end on
// its own; anything that waits must wait with its own time-out or for
// something the shutdown itself releases. The first thing the destructor does
// is request a stop through stop_token(), which long work (a download) watches
// so that closing the program need not wait for it. Timers do not hold
// shutdown up: the destructor then drops every task still waiting for its
// time, unrun. Worker tasks may hand work to the blocking pool and wait for
// it; blocking tasks must not spawn worker tasks while the runtime is being
// destroyed (the worker pool is joined first).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>

namespace orvane {

class Runtime {
 public:
  using Task = std::function<void()>;

  // Threads of the blocking pool when none are asked for. Blocking work is a
  // dialog or a sign-in wait, so a handful at a time is plenty; more queue.
  static constexpr std::size_t kDefaultBlockingThreads = 8;

  // One worker per logical processor (at least one), kDefaultBlockingThreads
  // blocking threads.
  Runtime();

  // Explicit sizes; zero counts as one.
  Runtime(std::size_t worker_threads, std::size_t blocking_threads);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Waits for all spawned work, then joins both pools.
  ~Runtime();

  // Runs `task` on the worker pool. An exception that escapes the task is
  // dropped so the pool survives; tasks are expected to answer their own
  // errors (the dispatcher does).
  void spawn(Task task);

  // Runs `task` on the blocking pool, with the same exception rule.
  void spawn_blocking(Task task);

  // Runs `task` on the worker pool once `delay` has passed, with the same
  // exception rule. A task whose time has not come when the runtime begins to
  // shut down is dropped unrun, as is one asked for during the shutdown:
  // whatever it holds learns of it by being destroyed. Work that repeats
  // (a check every minute) asks again from its task.
  void run_after(std::chrono::steady_clock::duration delay, Task task);

  // Stop is requested once the runtime begins to shut down, before it waits
  // for the tasks still running.
  std::stop_token stop_token() const;

  std::size_t worker_count() const { return worker_count_; }
  std::size_t blocking_count() const { return blocking_count_; }

 private:
  struct Pools;

  std::size_t worker_count_;
  std::size_t blocking_count_;
  std::unique_ptr<Pools> pools_;
};

}  // namespace orvane
