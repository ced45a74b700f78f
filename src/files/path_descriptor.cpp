#include "files/path_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace orvane {

UniqueFd open_path_only(int parent_fd, const char* name, int flags) {
  return UniqueFd(::openat(parent_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC | flags));
}

bool change_mode_through(int fd, mode_t mode) {
  // A path-only descriptor takes no fchmod (EBADF), and the C library's
  // fchmodat refuses AT_EMPTY_PATH. Its /proc entry stands for the open file
  // itself, not for a name looked up again, as the C library's own
  // fchmodat(AT_SYMLINK_NOFOLLOW) relies on.
  const std::string entry = "/proc/self/fd/" + std::to_string(fd);
  return ::chmod(entry.c_str(), mode) == 0;
}

}  // namespace orvane
