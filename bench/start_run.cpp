/*
 * Starts the benchmarked program with posix_spawn, its environment moved into a scratch home, its
 * standard output on a pipe and its standard error in the scratch log. measure_start reads that
 * pipe until a line parses as a startup report or the deadline passes. It kills the program if no
 * report came, then waits for the whole process tree to end before it returns, so the next start
 * runs alone. ScratchHome makes its folders below a mkdtemp folder and removes them all when
 * destroyed.
 */
#include "start_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "process_tree.h"
#include "startup_report.h"

// POSIX leaves this declaration to the program; start_environment copies every variable it does
// not replace from here.
extern char** environ;

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with the home and the per-user folders moved
// into `scratch`, and the accessibility bus off (it is absent under Xvfb and
// would only add a wait).
std::vector<std::string> start_environment(const ScratchHome& scratch) {
  // The '=' ending each prefix keeps a longer name that merely begins the same way, such as HOMEX,
  // from being dropped.
  constexpr std::string_view kReplaced[] = {
      "HOME=",           "XDG_DATA_HOME=",   "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
      "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "NO_AT_BRIDGE="};
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    bool replaced = false;
    // A variable is dropped when any prefix matches; the scratch values pushed below then stand
    // alone, so no variable appears twice.
    for (std::string_view prefix : kReplaced) replaced = replaced || variable.starts_with(prefix);
    if (!replaced) variables.emplace_back(variable);
  }
  const std::filesystem::path home = scratch.home();
  variables.push_back("HOME=" + home.string());
  variables.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
  variables.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
  variables.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
  variables.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
  variables.push_back("XDG_RUNTIME_DIR=" + scratch.runtime().string());
  variables.push_back("NO_AT_BRIDGE=1");
  return variables;
}

struct Started {
  pid_t pid = 0;
  int output = -1;  // read end of the program's standard output
  std::int64_t started_ns = 0;
};

Result<Started> start_program(const std::filesystem::path& program, const ScratchHome& scratch) {
  int output[2];
  // Both ends are close-on-exec, so the program keeps only the copy made onto its standard output
  // by dup2.
  if (::pipe2(output, O_CLOEXEC) != 0) return fail("pipe: " + std::string(std::strerror(errno)));
  std::vector<std::string> variables = start_environment(scratch);
  std::vector<char*> envp;
  // envp points into the strings of `variables`, which must stay unchanged and alive until
  // posix_spawn returns.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program_text = program.string();
  char* argv[] = {program_text.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  // Truncating on each start leaves the log with the standard error of the latest start only.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, scratch.log().c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Started started{.output = output[0]};
  // Taken just before the spawn, so to_first_call_ms includes the spawn itself.
  started.started_ns = monotonic_ns();
  const int spawned =
      ::posix_spawn(&started.pid, program_text.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    return fail("cannot start " + program_text + ": " + std::strerror(spawned));
  }
  return started;
}

// The first report line on `fd`; an error text when the output ends or the
// deadline passes first.
Result<StartupReport> read_report(int fd, Clock::time_point deadline, std::chrono::seconds limit) {
  std::string pending;
  while (true) {
    // Each complete line is tried in turn and dropped if it is not a report; a partial line stays
    // pending until more bytes arrive.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      Result<StartupReport> report = parse_report_line(std::string_view(pending).substr(0, end));
      if (report) return report;
      pending.erase(0, end + 1);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    // Once the deadline has passed, ready is 0 without a poll, which gives the timeout error
    // below.
    const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return fail("sent no report within " + std::to_string(limit.count()) + " s");
    char buffer[4096];
    const ssize_t got = ready > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes is end of file: the program and every holder of the write end have closed
    // it.
    if (got <= 0) return fail("ended without a report");
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

// Reaps every child that has ended (the program, and its helpers once they
// came back to this subreaper); answers whether any child is left.
bool reap_ended_children() {
  while (true) {
    // 0 means children remain but none has ended yet, so the answer is true; only ECHILD means
    // none is left.
    const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
    if (ended > 0) continue;
    return !(ended < 0 && errno == ECHILD);
  }
}

// Waits until the program and all its helpers have ended, killing whatever
// is still there at `deadline`.
void end_process_tree(Clock::time_point deadline) {
  while (reap_ended_children()) {
    if (Clock::now() >= deadline) {
      for (const pid_t left : running_descendants(::getpid())) ::kill(left, SIGKILL);
      // A blocking wait, retried on EINTR, reaps the killed processes until ECHILD.
      while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string last_lines(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  std::ostringstream tail;
  // With 30 lines and a count of 20, the tail starts at index 10; with 5 lines, at 0.
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    tail << "\n  " << lines[i];
  }
  return tail.str();
}

}  // namespace

Result<ScratchHome> ScratchHome::make() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail("cannot make a scratch folder: " + std::string(std::strerror(errno)));
  }
  ScratchHome scratch{std::filesystem::path(pattern)};
  std::error_code error;
  std::filesystem::create_directories(scratch.home(), error);
  if (!error) std::filesystem::create_directory(scratch.runtime(), error);
  if (error) return fail("cannot prepare " + pattern + ": " + error.message());
  // The runtime folder is made private to this user, as the XDG base directory rules require of
  // XDG_RUNTIME_DIR.
  if (::chmod(scratch.runtime().c_str(), 0700) != 0) {
    return fail("cannot make " + scratch.runtime().string() + " private: " + std::strerror(errno));
  }
  return scratch;
}

// The moved-from root is left empty, so its destructor removes nothing.
ScratchHome::ScratchHome(ScratchHome&& other) noexcept : root_(std::exchange(other.root_, {})) {}

ScratchHome::~ScratchHome() {
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

Result<StartFigures> measure_start(const std::filesystem::path& program, const ScratchHome& home,
                                   const StartLimits& limits) {
  Result<Started> started = start_program(program, home);
  if (!started) return fail(started.error());

  Result<StartupReport> report =
      read_report(started->output, Clock::now() + limits.until_report, limits.until_report);
  ::close(started->output);
  // Only the program is killed here; end_process_tree still waits for its helpers and kills any
  // left at until_exit.
  if (!report) ::kill(started->pid, SIGKILL);
  end_process_tree(Clock::now() + limits.until_exit);

  if (!report) {
    return fail(program.filename().string() + " " + report.error().text() +
                ". The end of its standard error:" + last_lines(home.log(), 20));
  }
  constexpr double kNsPerMs = 1e6;
  constexpr double kKibPerMib = 1024.0;
  return StartFigures{
      .to_first_call_ms =
          static_cast<double>(report->first_call_ns - started->started_ns) / kNsPerMs,
      .pss_mib = static_cast<double>(report->pss_kib) / kKibPerMib,
      .processes = report->processes,
      .command = std::move(report->command),
      .window = std::move(report->window)};
}

}  // namespace orvane::bench
