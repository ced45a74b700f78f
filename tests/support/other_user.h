// Another user of the computer, played by a forked child process. The tests
// run as root in CI, where no folder mode stops them and every file is
// theirs; a child that drops to an ordinary user id is treated by the kernel
// as that user, so what another user can and cannot do is shown for real.
//
// The child may only make system calls and plain computations (no threads):
// the test process may have threads of its own when it forks.
#pragma once

#include <grp.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::testing_support {

// The ordinary user the child becomes ("nobody" on Debian).
inline constexpr uid_t kOtherUserId = 65534;
inline constexpr gid_t kOtherGroupId = 65534;

inline bool running_as_root() { return ::geteuid() == 0; }

// In a child: becomes kOtherUserId for good. False when it cannot.
inline bool become_other_user() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherGroupId) == 0 &&
         ::setuid(kOtherUserId) == 0;
}

// A forked child that runs `body` and ends; `body` sends lines to the
// parent through the function it is given.
class ChildProcess {
 public:
  using Send = std::function<void(std::string_view)>;

  explicit ChildProcess(const std::function<void(const Send&)>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      const int out = ends[1];
      body([out](std::string_view line) {
        const std::string text = std::string(line) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(out, text.data(), text.size());
      });
      ::_exit(0);
    }
    ::close(ends[1]);
    from_child_ = ends[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (from_child_ >= 0) ::close(from_child_);
    wait();
  }

  bool started() const { return pid_ > 0; }

  // The child's next line; none when it ends or `limit` passes first.
  std::optional<std::string> next_line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      pollfd entry{.fd = from_child_, .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[256];
      const ssize_t got = ::read(from_child_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Waits for the child to end; its exit status, or -1.
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
  std::string buffered_;
};

// The line `body` answers in a child that becomes the other user, or a text
// that says what kept it from answering.
inline std::string answer_as_other_user(const std::function<std::string()>& body) {
  ChildProcess child([&body](const ChildProcess::Send& send) {
    send(become_other_user() ? body() : "could not become another user");
  });
  return child.next_line().value_or("no answer from the child");
}

}  // namespace orvane::testing_support
