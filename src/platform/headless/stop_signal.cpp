/*
 * Turns SIGTERM, SIGINT and in-process stop requests into readiness on one of two descriptors.
 * create() blocks the signals and opens a signalfd for them plus an eventfd; request_stop() adds
 * to the eventfd counter; wait() polls both until either is readable. Neither descriptor is ever
 * read, so once one is readable every later wait() returns at once.
 */
#include "platform/headless/stop_signal.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvane {

Result<std::unique_ptr<StopSignal>> StopSignal::create() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
    return fail("cannot block the stop signals");
  }
  int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd < 0) return fail(std::string("signalfd: ") + std::strerror(errno));
  int event_fd = eventfd(0, EFD_CLOEXEC);
  if (event_fd < 0) {
    int error = errno;
    close(signal_fd);
    return fail(std::string("eventfd: ") + std::strerror(error));
  }
  return std::unique_ptr<StopSignal>(new StopSignal(signal_fd, event_fd));
}

StopSignal::StopSignal(int signal_fd, int event_fd) : signal_fd_(signal_fd), event_fd_(event_fd) {}

StopSignal::~StopSignal() {
  close(signal_fd_);
  close(event_fd_);
}

void StopSignal::request_stop() {
  std::uint64_t one = 1;
  // Cannot fail short of the counter overflowing, which leaves it readable.
  [[maybe_unused]] ssize_t written = write(event_fd_, &one, sizeof one);
}

void StopSignal::wait() {
  std::array<pollfd, 2> sources{{{signal_fd_, POLLIN, 0}, {event_fd_, POLLIN, 0}}};
  // Polls again only when a signal interrupts poll; any other poll error also ends the wait.
  while (poll(sources.data(), sources.size(), -1) < 0 && errno == EINTR) {
  }
}

}  // namespace orvane
