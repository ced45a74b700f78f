/*
 * Marks descriptors close-on-exec with one close_range call, or else with fcntl on each number
 * below a limit that descriptor_limit takes from the open-files soft limit.
 */
#include "updater/close_on_exec.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace orvane {

int descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    // Clamping turns a -1 from sysconf into 0, so the one-by-one loop then does nothing.
    return static_cast<int>(std::clamp<long>(::sysconf(_SC_OPEN_MAX), 0, INT_MAX));
  }
  // RLIM_INFINITY, and any figure past the largest descriptor number.
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

void mark_close_on_exec_from(int first, int limit) {
  if (::close_range(static_cast<unsigned int>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  mark_close_on_exec_one_by_one(first, limit);
}

void mark_close_on_exec_one_by_one(int first, int limit) {
  for (int fd = first; fd < limit; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace orvane
