#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/workspace.h"
#include "files/poisonable_lock.h"

namespace orvane {
namespace {

// Answers the error text of lock_state, or "" when it answered a guard.
std::string lock_error(Workspace& workspace) {
  Result<SessionGuard> guard = lock_state(workspace);
  return guard.has_value() ? "" : guard.error().text();
}

std::string lock_error_from_other_thread(Workspace& workspace) {
  std::string error;
  std::thread([&] { error = lock_error(workspace); }).join();
  return error;
}

// A command body that fails abnormally while it holds the lock.
void fail_while_holding(Workspace& workspace) {
  try {
    Result<SessionGuard> guard = lock_state(workspace);
    ASSERT_TRUE(guard.has_value());
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

TEST(SessionLock, NormalHoldersReleaseWithoutPoisoning) {
  Workspace workspace;

  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(lock_error(workspace), "");
    EXPECT_EQ(lock_error_from_other_thread(workspace), "");
  }
  EXPECT_FALSE(workspace.session.poisoned());
}

TEST(SessionLock, HolderThatThrowsPoisonsEveryLaterCall) {
  Workspace workspace;

  fail_while_holding(workspace);

  EXPECT_TRUE(workspace.session.poisoned());
  // Each refused call must release the lock again, or the next one would hang.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(lock_error(workspace), kWorkspaceBusyText);
    EXPECT_EQ(lock_error_from_other_thread(workspace), kWorkspaceBusyText);
  }
}

TEST(SessionLock, HolderFailingOnAnotherThreadPoisonsThisOne) {
  Workspace workspace;

  std::thread([&] { fail_while_holding(workspace); }).join();

  EXPECT_EQ(lock_error(workspace), kWorkspaceBusyText);
}

TEST(SessionLock, WaiterBehindFailingHolderGetsBusyText) {
  Workspace workspace;
  std::string waiter_error = "not run";
  std::thread waiter;

  try {
    Result<SessionGuard> guard = lock_state(workspace);
    ASSERT_TRUE(guard.has_value());
    // The waiter cannot get the lock before this holder lets it go.
    waiter = std::thread([&] { waiter_error = lock_error(workspace); });
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  waiter.join();

  EXPECT_EQ(waiter_error, kWorkspaceBusyText);
}

TEST(SessionLock, ExceptionCaughtInsideTheHolderDoesNotPoison) {
  Workspace workspace;

  {
    Result<SessionGuard> guard = lock_state(workspace);
    ASSERT_TRUE(guard.has_value());
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }

  EXPECT_EQ(lock_error(workspace), "");
}

// Takes and releases the lock in its destructor, so that it can run while an
// unrelated exception unwinds past it: such cleanup has not failed as a holder.
struct LockOnExit {
  Workspace& workspace;
  std::string& error;
  ~LockOnExit() { error = lock_error(workspace); }
};

TEST(SessionLock, HolderInsideUnwindingThatReleasesNormallyDoesNotPoison) {
  Workspace workspace;
  std::string error_during_unwinding = "not run";

  try {
    LockOnExit probe{workspace, error_during_unwinding};
    throw std::runtime_error("unrelated failure");
  } catch (const std::runtime_error&) {
  }

  EXPECT_EQ(error_during_unwinding, "");
  EXPECT_EQ(lock_error(workspace), "");
}

TEST(PoisonableLock, GivesHoldersExclusiveAccess) {
  PoisonableLock<int> counter(0);
  constexpr int kThreads = 8;
  constexpr int kIncrements = 2000;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        auto guard = counter.lock();
        ASSERT_TRUE(guard.has_value());
        // A read, a pause and a write: lost updates show if two overlap.
        const int seen = **guard;
        std::this_thread::yield();
        **guard = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  auto guard = counter.lock();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(**guard, kThreads * kIncrements);
}

}  // namespace
}  // namespace orvane
