#include "updater/self_check.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/system_text.h"
#include "config/app_config.h"
#include "files/unique_fd.h"
#include "text/unicode_text.h"
#include "text/utf8_text.h"
#include "updater/close_on_exec.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// More than any program's name and line end: a longer answer is another
// program's.
constexpr std::size_t kMaxAnswerBytes = 256;

// Enough for the first line of a loader's message: the rest of what the
// package writes on standard error is read and dropped.
constexpr std::size_t kMaxComplaintBytes = 4096;
// What a refusal shows of the package's first complaint line.
constexpr std::size_t kMaxShownComplaintBytes = 200;
// The child's status when it could not become the package.
constexpr int kNotStartedStatus = 127;

// A started package: its process id (also its process group's), a
// descriptor readable once it has ended, and the read ends of its standard
// output and standard error.
struct Started {
  pid_t pid = -1;
  UniqueFd ended;
  UniqueFd answer;
  UniqueFd complaint;
};

// What the package did before it ended or ran out of time.
struct Outcome {
  std::string answer;
  bool answer_too_long = false;
  std::string complaint;  // its standard error, up to kMaxComplaintBytes
  bool ended = false;  // by itself, within the time limit
  std::optional<int> wait_status;  // nothing when it could not be reaped
};

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Result<Pipe> open_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return fail(system_text(errno));
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Everything the child needs, made before the fork: between the fork and the
// exec the child makes only async-signal-safe calls.
struct ChildPlan {
  int program;
  int input;           // /dev/null
  int answer_end;      // its standard output
  int complaint_end;   // its standard error
  int start_error_end; // takes errno when it cannot start; the exec closes it
  int descriptor_limit;
  pid_t parent;
  char* const* arguments;
};

// Puts `fd` on the standard descriptor `standard`, open across the exec.
bool place(int fd, int standard) {
  if (fd == standard) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, standard) == standard;
}

// In the forked child: becomes the package, or reports why not and ends.
[[noreturn]] void become_package(const ChildPlan& plan) {
  ::setpgid(0, 0);
  // Killed when the checking thread's process ends, whatever ends it; a
  // parent already gone is not waited for.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != plan.parent) ::_exit(kNotStartedStatus);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (place(plan.input, STDIN_FILENO) && place(plan.answer_end, STDOUT_FILENO) &&
      place(plan.complaint_end, STDERR_FILENO)) {
    mark_close_on_exec_from(STDERR_FILENO + 1, plan.descriptor_limit);
    ::fexecve(plan.program, plan.arguments, environ);
  }
  const int error = errno;
  [[maybe_unused]] const ssize_t reported = ::write(plan.start_error_end, &error, sizeof error);
  ::_exit(kNotStartedStatus);
}

// The package's wait status; nothing when it could not be had, which fails
// the check rather than reading as a clean exit.
std::optional<int> reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

// Forks with every signal blocked, so that no handler of this process runs
// in the child before it has set them to their defaults.
pid_t fork_child(const ChildPlan& plan) {
  sigset_t all;
  sigset_t previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) become_package(plan);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return pid;
}

// The errno with which the child could not become the package; 0 once the
// exec has closed the pipe.
int start_error(int start_error_end) {
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(start_error_end, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

Result<Started> start(int program, std::string_view name) {
  Result<Pipe> answer = open_pipe();
  Result<Pipe> complaint = open_pipe();
  Result<Pipe> start_errors = open_pipe();
  for (const Result<Pipe>* opened : {&answer, &complaint, &start_errors}) {
    if (!*opened) return fail(opened->error());
  }
  const UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!input.valid()) return fail(system_text(errno));
  // Once the package has ended, what it wrote is read without waiting for
  // anything it left running with the pipes.
  ::fcntl(answer->read_end.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(complaint->read_end.get(), F_SETFL, O_NONBLOCK);

  std::string program_name(name);
  std::string argument(kSelfCheckArgument);
  std::array<char*, 3> arguments = {program_name.data(), argument.data(), nullptr};
  const ChildPlan plan{.program = program,
                       .input = input.get(),
                       .answer_end = answer->write_end.get(),
                       .complaint_end = complaint->write_end.get(),
                       .start_error_end = start_errors->write_end.get(),
                       .descriptor_limit = descriptor_limit(),
                       .parent = ::getpid(),
                       .arguments = arguments.data()};
  const pid_t pid = fork_child(plan);
  if (pid < 0) return fail(system_text(errno));
  answer->write_end.reset();
  complaint->write_end.reset();
  start_errors->write_end.reset();
  if (const int error = start_error(start_errors->read_end.get()); error != 0) {
    reap(pid);
    return fail(system_text(error));
  }

  Started started{.pid = pid,
                  .ended = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
                  .answer = std::move(answer->read_end),
                  .complaint = std::move(complaint->read_end)};
  if (!started.ended.valid()) {
    const int pidfd_error = errno;
    ::kill(-started.pid, SIGKILL);
    reap(started.pid);
    return fail(system_text(pidfd_error));
  }
  return started;
}

// Appends what the pipe `fd` holds now to `kept`, keeping at most `limit`
// bytes and reading and dropping the rest, so that the package never waits
// on a full pipe; `beyond` tells whether there was more. False at the pipe's
// end.
bool read_available(int fd, std::string& kept, std::size_t limit, bool& beyond) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 && errno == EAGAIN;
    const auto length = static_cast<std::size_t>(got);
    const std::size_t room = limit - std::min(limit, kept.size());
    kept.append(buffer.data(), std::min(room, length));
    beyond = beyond || length > room;
  }
}

// Reads the answer and the complaint until the package ends, answers too
// much or runs past `deadline`; the package is left unreaped.
Outcome watch(const Started& started, Clock::time_point deadline) {
  Outcome outcome;
  bool complaint_beyond = false;
  std::array<pollfd, 3> watched = {pollfd{started.answer.get(), POLLIN, 0},
                                   pollfd{started.complaint.get(), POLLIN, 0},
                                   pollfd{started.ended.get(), POLLIN, 0}};
  auto read_answer = [&] {
    return read_available(watched[0].fd, outcome.answer, kMaxAnswerBytes, outcome.answer_too_long);
  };
  auto read_complaint = [&] {
    return read_available(watched[1].fd, outcome.complaint, kMaxComplaintBytes, complaint_beyond);
  };
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return outcome;
    if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return outcome;
    }
    if (watched[0].revents != 0 && !read_answer()) watched[0].fd = -1;  // its end: poll skips it
    if (outcome.answer_too_long) return outcome;
    if (watched[1].revents != 0 && !read_complaint()) watched[1].fd = -1;
    if (watched[2].revents != 0) {
      outcome.ended = true;
      if (watched[0].fd >= 0) read_answer();
      if (watched[1].fd >= 0) read_complaint();
      return outcome;
    }
  }
}

// The first line of `complaint` as printable text (printable_text) of at most
// kMaxShownComplaintBytes, whole characters only, spaces at either end
// dropped.
std::string first_line_of(std::string_view complaint) {
  const std::string printable = printable_text(complaint.substr(0, complaint.find('\n')));
  std::size_t kept = 0;
  while (kept < printable.size()) {
    const std::size_t length = read_utf8_character(printable, kept).length;
    if (kept + length > kMaxShownComplaintBytes) break;
    kept += length;
  }
  const std::string_view line = std::string_view(printable).substr(0, kept);
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(' ') + 1 - first));
}

// `reason` (a sentence) with the first line of the package's complaint in
// parentheses before its full stop, when it wrote one.
std::string with_complaint(std::string reason, std::string_view complaint) {
  const std::string line = first_line_of(complaint);
  if (line.empty()) return reason;
  reason.pop_back();
  return reason + " (" + line + ").";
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

Status run_self_check(int program, std::string_view name) {
  const Clock::time_point deadline = Clock::now() + kSelfCheckLimit;
  Result<Started> started = start(program, name);
  if (!started) return fail(kCannotStartPrefix + ("it could not be started (" + started.error().text() + ")."));
  Outcome outcome = watch(*started, deadline);
  // Killed while it is unreaped, the group is still the package's: whatever
  // it left running goes with it.
  ::kill(-started->pid, SIGKILL);
  outcome.wait_status = reap(started->pid);
  if (std::optional<std::string> reason = reason_of(outcome)) {
    return fail(kCannotStartPrefix + with_complaint(std::move(*reason), outcome.complaint));
  }
  return {};
}

}  // namespace orvane
