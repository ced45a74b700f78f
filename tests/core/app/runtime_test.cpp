#include "app/runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/app/gate.h"

namespace orvane {
namespace {

using testing_support::Gate;
using testing_support::kPatience;
using testing_support::ready_in_time;

std::size_t logical_processors() {
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

TEST(Runtime, DefaultPoolsHaveOneWorkerPerLogicalProcessorAndBlockingThreads) {
  Runtime runtime;
  EXPECT_EQ(runtime.worker_count(), logical_processors());
  EXPECT_EQ(runtime.blocking_count(), Runtime::kDefaultBlockingThreads);
}

TEST(Runtime, ZeroThreadsCountAsOne) {
  Runtime runtime(0, 0);
  EXPECT_EQ(runtime.worker_count(), 1u);
  EXPECT_EQ(runtime.blocking_count(), 1u);
}

// Each task waits until all have arrived, which only succeeds when every
// worker really is a thread of its own.
TEST(Runtime, AllWorkersRunAtTheSameTime) {
  const std::size_t workers = logical_processors();
  Gate everyone_arrived;
  std::atomic<std::size_t> arrived{0};
  std::atomic<std::size_t> met_everyone{0};
  {
    Runtime runtime;
    for (std::size_t i = 0; i < workers; ++i) {
      runtime.spawn([&, all = everyone_arrived.waiter()] {
        if (++arrived == workers) everyone_arrived.open();
        if (ready_in_time(all)) ++met_everyone;
      });
    }
  }
  EXPECT_EQ(met_everyone.load(), workers);
}

// With every worker stuck waiting, blocking work must still run: it has its
// own threads. The blocking task is what releases the workers.
TEST(Runtime, BlockingWorkDoesNotNeedAFreeWorker) {
  Gate workers_busy;
  Gate released;
  std::atomic<std::size_t> busy{0};
  std::atomic<std::size_t> released_workers{0};
  constexpr std::size_t kWorkers = 2;
  {
    Runtime runtime(kWorkers, 1);
    for (std::size_t i = 0; i < kWorkers; ++i) {
      runtime.spawn([&, release = released.waiter()] {
        if (++busy == kWorkers) workers_busy.open();
        if (ready_in_time(release)) ++released_workers;
      });
    }
    ASSERT_TRUE(workers_busy.opens_in_time());
    runtime.spawn_blocking([&] { released.open(); });
  }
  EXPECT_EQ(released_workers.load(), kWorkers);
}

TEST(Runtime, TasksRunOffTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  std::promise<std::thread::id> worker;
  std::promise<std::thread::id> blocking;
  Runtime runtime(1, 1);
  runtime.spawn([&] { worker.set_value(std::this_thread::get_id()); });
  runtime.spawn_blocking([&] { blocking.set_value(std::this_thread::get_id()); });
  auto worker_id = worker.get_future();
  auto blocking_id = blocking.get_future();
  ASSERT_EQ(worker_id.wait_for(kPatience), std::future_status::ready);
  ASSERT_EQ(blocking_id.wait_for(kPatience), std::future_status::ready);
  const auto worker_thread = worker_id.get();
  const auto blocking_thread = blocking_id.get();
  EXPECT_NE(worker_thread, caller);
  EXPECT_NE(blocking_thread, caller);
  EXPECT_NE(worker_thread, blocking_thread);
}

// Destroying the runtime waits for queued work, including work that a worker
// task hands to the blocking pool on its way out.
TEST(Runtime, ShutdownRunsEverythingAlreadySpawned) {
  constexpr int kTasks = 200;
  std::atomic<int> worker_runs{0};
  std::atomic<int> blocking_runs{0};
  {
    Runtime runtime(2, 2);
    for (int i = 0; i < kTasks; ++i) {
      runtime.spawn([&] {
        ++worker_runs;
        runtime.spawn_blocking([&] { ++blocking_runs; });
      });
    }
  }
  EXPECT_EQ(worker_runs.load(), kTasks);
  EXPECT_EQ(blocking_runs.load(), kTasks);
}

// A task that would run long (a download) learns through the stop token that
// the runtime is ending, so the shutdown need not wait for it to finish.
TEST(Runtime, ShutdownAsksRunningTasksToStopBeforeWaitingForThem) {
  Gate running;
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> stopped_early{false};
  {
    Runtime runtime(1, 1);
    EXPECT_FALSE(runtime.stop_token().stop_requested());
    runtime.spawn([&, stop = runtime.stop_token()] {
      running.open();
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      saw_stop = stop.stop_requested();
      stopped_early = std::chrono::steady_clock::now() < deadline;
    });
    ASSERT_TRUE(running.opens_in_time());
  }
  EXPECT_TRUE(saw_stop.load());
  EXPECT_TRUE(stopped_early.load());
}

TEST(Runtime, AThrowingTaskLeavesThePoolWorking) {
  std::promise<void> after;
  Runtime runtime(1, 1);
  runtime.spawn([] { throw std::runtime_error("task failed"); });
  runtime.spawn([] { throw 7; });
  runtime.spawn_blocking([] { throw std::runtime_error("task failed"); });
  runtime.spawn([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(kPatience), std::future_status::ready);
}

// Opens its gate when destroyed: held by a task, it tells when the task goes.
struct DropSignal {
  explicit DropSignal(Gate& gate) : gate_(gate) {}
  DropSignal(const DropSignal&) = delete;
  DropSignal& operator=(const DropSignal&) = delete;
  ~DropSignal() { gate_.open(); }
  Gate& gate_;
};

TEST(RuntimeTimers, RunDueTasksOnAWorkerWithoutHoldingOneWhileTheyWait) {
  Runtime runtime(1, 1);
  Gate later_ran, quick_ran;
  std::promise<std::thread::id> ran_on;
  runtime.run_after(std::chrono::milliseconds(20), [&] {
    ran_on.set_value(std::this_thread::get_id());
    later_ran.open();
  });
  runtime.spawn([&] { quick_ran.open(); });
  ASSERT_TRUE(quick_ran.opens_in_time());
  ASSERT_TRUE(later_ran.opens_in_time());
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
}

// A task whose time is far off neither runs nor holds the shutdown up; one
// asked for during the shutdown is dropped as well. The second worker is busy
// asking for it once the shutdown has begun.
TEST(RuntimeTimers, ShutdownDropsWaitingTasksUnrunAtOnce) {
  Gate dropped, asked_late;
  std::atomic<bool> ran{false};
  std::shared_ptr<DropSignal> signal = std::make_shared<DropSignal>(dropped);
  std::future<void> shut_down;
  {
    auto runtime = std::make_unique<Runtime>(2, 1);
    runtime->run_after(std::chrono::hours(1), [&ran, signal = std::move(signal)] { ran = true; });
    Runtime* raw = runtime.get();
    Gate release;
    runtime->spawn([raw, &release, &asked_late, &ran] {
      (void)release.opens_in_time();
      raw->run_after(std::chrono::milliseconds(0), [&ran] { ran = true; });
      asked_late.open();
    });
    shut_down = std::async(std::launch::async, [runtime = std::move(runtime)]() mutable {
      runtime.reset();
    });
    ASSERT_TRUE(dropped.opens_in_time());
    release.open();
    ASSERT_EQ(shut_down.wait_for(kPatience), std::future_status::ready);
  }
  EXPECT_TRUE(asked_late.opens_in_time());
  EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace orvane
