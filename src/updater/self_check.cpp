#include "updater/self_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/system_text.h"
#include "config/app_config.h"
#include "files/unique_fd.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// More than any program's name and line end: a longer answer is another
// program's.
constexpr std::size_t kMaxAnswerBytes = 256;

// A started package: its process id (also its process group's), a
// descriptor readable once it has ended, and the read end of its standard
// output.
struct Started {
  pid_t pid = -1;
  UniqueFd ended;
  UniqueFd answer;
};

// What the package did before it ended or ran out of time.
struct Outcome {
  std::string answer;
  bool answer_too_long = false;
  bool ended = false;  // by itself, within the time limit
  std::optional<int> wait_status;  // nothing when it could not be reaped
};

// The spawn settings: standard input from /dev/null, standard output into
// `answer_end`, standard error to /dev/null, every other descriptor closed,
// a process group of its own, no signal blocked or ignored.
class SpawnSettings {
 public:
  explicit SpawnSettings(int answer_end) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, answer_end, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes_);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                               POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes_, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The package's wait status; nothing when it could not be had, which fails
// the check rather than reading as a clean exit.
std::optional<int> reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

Result<Started> start(const fs::path& program) {
  std::array<int, 2> pipe_ends{};
  if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0) return fail(system_text(errno));
  Started started;
  started.answer = UniqueFd(pipe_ends[0]);
  const UniqueFd answer_end(pipe_ends[1]);
  // Once the package has ended, what it wrote is read without waiting for
  // anything it left running with the pipe.
  ::fcntl(started.answer.get(), F_SETFL, O_NONBLOCK);

  std::string path = program.string();
  std::string argument(kSelfCheckArgument);
  std::array<char*, 3> arguments = {path.data(), argument.data(), nullptr};
  const SpawnSettings settings(answer_end.get());
  const int error = ::posix_spawn(&started.pid, path.c_str(), settings.actions(),
                                  settings.attributes(), arguments.data(), environ);
  if (error != 0) return fail(system_text(error));

  started.ended = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, started.pid, 0)));
  if (!started.ended.valid()) {
    const int pidfd_error = errno;
    ::kill(-started.pid, SIGKILL);
    reap(started.pid);
    return fail(system_text(pidfd_error));
  }
  return started;
}

// Appends what the pipe holds now; false at its end or past the bound.
bool read_answer(int fd, Outcome& outcome) {
  std::array<char, kMaxAnswerBytes + 1> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 && errno == EAGAIN;
    outcome.answer.append(buffer.data(), static_cast<std::size_t>(got));
    if (outcome.answer.size() > kMaxAnswerBytes) {
      outcome.answer_too_long = true;
      return false;
    }
  }
}

// Reads the answer until the package ends, answers too much or runs past
// `deadline`; the package is left unreaped.
Outcome watch(const Started& started, Clock::time_point deadline) {
  Outcome outcome;
  std::array<pollfd, 2> watched = {pollfd{started.answer.get(), POLLIN, 0},
                                   pollfd{started.ended.get(), POLLIN, 0}};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return outcome;
    if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return outcome;
    }
    if (watched[0].revents != 0 && !read_answer(watched[0].fd, outcome)) {
      if (outcome.answer_too_long) return outcome;
      watched[0].fd = -1;  // its end: poll skips it
    }
    if (watched[1].revents != 0) {
      outcome.ended = true;
      if (watched[0].fd >= 0) read_answer(watched[0].fd, outcome);
      return outcome;
    }
  }
}

// Why `outcome` fails the check; nothing when it passes.
std::optional<std::string> reason_of(const Outcome& outcome) {
  if (outcome.answer_too_long) return "it did not answer as " + std::string(kProductName) + ".";
  if (!outcome.ended) {
    return "it did not answer within " + std::to_string(kSelfCheckLimit.count()) + " seconds.";
  }
  if (!outcome.wait_status) return "how it ended could not be read.";
  const int status = *outcome.wait_status;
  if (WIFSIGNALED(status)) {
    const char* name = ::sigdescr_np(WTERMSIG(status));
    return "it stopped with signal " + std::to_string(WTERMSIG(status)) + " (" +
           (name != nullptr ? name : "unknown") + ").";
  }
  if (WEXITSTATUS(status) != 0) return "it ended with status " + std::to_string(WEXITSTATUS(status)) + ".";
  if (outcome.answer != self_check_answer()) return "it did not answer as " + std::string(kProductName) + ".";
  return std::nullopt;
}

}  // namespace

bool asks_for_self_check(std::span<char* const> command_line) {
  return command_line.size() == 2 && command_line[1] != nullptr && command_line[1] == kSelfCheckArgument;
}

std::string self_check_answer() { return std::string(kProductName) + "\n"; }

int answer_self_check() {
  const std::string answer = self_check_answer();
  const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

Status run_self_check(const fs::path& program) {
  const Clock::time_point deadline = Clock::now() + kSelfCheckLimit;
  Result<Started> started = start(program);
  if (!started) return fail(kCannotStartPrefix + ("it could not be started (" + started.error().text() + ")."));
  Outcome outcome = watch(*started, deadline);
  // Killed while it is unreaped, the group is still the package's: whatever
  // it left running goes with it.
  ::kill(-started->pid, SIGKILL);
  outcome.wait_status = reap(started->pid);
  if (std::optional<std::string> reason = reason_of(outcome)) return fail(kCannotStartPrefix + *reason);
  return {};
}

}  // namespace orvane
