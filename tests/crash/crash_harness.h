// Crash tests: a worker runs in a child process and is killed with SIGKILL
// at a moment the test picks, so that the test can look at what the work
// left on disk. The worker acknowledges each step it finished, at once and
// unbuffered, so the parent knows which steps the program had reported done
// before it died.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace orvane::crash {

using Acknowledge = std::function<void(const std::string& step)>;
using Worker = std::function<void(const Acknowledge& acknowledge)>;

struct CrashRun {
  std::vector<std::string> acknowledged;  // in order
  bool killed = false;                    // false: the worker ended first
};

// Forks; the child runs `work` and ends with status 0. The parent kills it
// `kill_after` from the start unless it ended before, and answers what it
// acknowledged. The caller must be single-threaded.
Result<CrashRun> run_and_kill(const Worker& work, std::chrono::microseconds kill_after);

}  // namespace orvane::crash
