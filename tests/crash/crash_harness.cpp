/*
 * Runs a worker in a forked child that writes each finished step as a newline-ended line to a
 * pipe. The parent reads that pipe, sends SIGKILL once the deadline passes, and stops reading only
 * at end of pipe, so it collects every line written before the child died. It then reaps the child
 * and splits what it received into whole lines.
 */
#include "crash_harness.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane::crash {
namespace {

using Clock = std::chrono::steady_clock;

void write_line(int fd, const std::string& step) {
  const std::string line = step + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t written = ::write(fd, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // The child ends with status 3, which the parent reports as a failure unless it had already
    // sent the kill.
    if (written <= 0) ::_exit(3);  // the parent is gone
    done += static_cast<std::size_t>(written);
  }
}

// Reads what is there into `pending`; false at the end of the pipe.
bool read_some(int fd, std::string& pending) {
  char buffer[4096];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  // EINTR and EAGAIN count as still open, so the loop polls again.
  if (count < 0) return errno == EINTR || errno == EAGAIN;
  if (count == 0) return false;
  pending.append(buffer, static_cast<std::size_t>(count));
  return true;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last newline is dropped.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;  // a line cut off by the kill was never acknowledged
}

}  // namespace

Result<CrashRun> run_and_kill(const Worker& work, std::chrono::microseconds kill_after) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    ::close(pipe_fds[0]);
    work([fd = pipe_fds[1]](const std::string& step) { write_line(fd, step); });
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  const int fd = pipe_fds[0];
  const Clock::time_point deadline = Clock::now() + kill_after;
  CrashRun run;
  std::string received;
  bool open = true;
  while (open) {
    // The cast truncates: with 700 µs left, count is 0, so the kill is sent up to a millisecond
    // early.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 && !run.killed) {
      ::kill(child, SIGKILL);
      run.killed = true;
    }
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    // After the kill, end of pipe must come, so poll waits without a limit. Before it, the timeout
    // is at least 1 ms, so poll never spins with a zero timeout.
    const int timeout = run.killed ? -1 : static_cast<int>(std::max<long long>(left.count(), 1));
    if (::poll(&waiting, 1, timeout) > 0) open = read_some(fd, received);
  }
  ::close(fd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!run.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    return fail("the worker failed on its own (status " + std::to_string(status) + ")");
  }
  // A worker that ended just as the kill was sent still ended on its own.
  run.killed = run.killed && WIFSIGNALED(status);
  run.acknowledged = lines_of(received);
  return run;
}

}  // namespace orvane::crash
