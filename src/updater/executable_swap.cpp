#include "updater/executable_swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/system_text.h"
#include "files/folder_entries.h"
#include "files/open_folder.h"
#include "files/private_folders.h"
#include "files/unique_fd.h"
#include "updater/close_on_exec.h"
#include "updater/self_check.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr unsigned int kNewExecutableMode = 0755;
constexpr std::string_view kDeletedSuffix = " (deleted)";

fs::path folder_of(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// The start of the staged file's name beside `target`: a form of the
// program's own, so that the sweep at start finds its leftovers and nothing
// else of the folder.
std::string staged_prefix(const fs::path& target) { return "." + target.filename().string() + ".update-"; }

// Removes `name` when it is a regular file of this user's that no install
// holds: it is locked first, without waiting, and removed while it is still
// the file locked. A file an install holds (EWOULDBLOCK) and another user's
// stay.
Status remove_unheld_own_file(int folder_fd, const std::string& name) {
  const UniqueFd file(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return fail(system_text(errno));
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return fail(system_text(errno));
  if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) return fail(system_text(EPERM));
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return fail(system_text(errno));
  struct stat named {};
  if (::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return fail(system_text(EBUSY));
  }
  return remove_file_without_following(folder_fd, name);
}

}  // namespace

Result<std::vector<std::string>> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || text.empty()) return fail("Cannot read the program's command line.");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

Result<fs::path> running_executable() {
  std::error_code error;
  const fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail("Cannot find the program's file: " + error.message());
  if (path.string().ends_with(kDeletedSuffix) || !fs::is_regular_file(path, error)) {
    return fail("The program's file was moved or removed while it ran; start it again to update.");
  }
  return path;
}

Status replace_executable(const fs::path& target, std::span<const std::uint8_t> bytes) {
  Result<OpenFolder> opened = OpenFolder::open(folder_of(target));
  if (!opened) return fail("Cannot open the program's folder: " + opened.error().text());
  unsigned int mode = kNewExecutableMode;
  struct stat existing{};
  if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  const std::string prefix = staged_prefix(target);
  // Locked from its creation to the rename, so that the sweep at another
  // copy's start leaves it alone.
  Result<StagedFile> staged = StagedFile::create(*opened, 0600, TempNameForm{prefix, ""}, StagedLock::exclusive);
  if (!staged) return fail("Cannot write beside the program's file: " + staged.error().text());
  // The final mode comes before the check, which needs the execute bits
  // whatever the umask took away.
  Status written = staged->write_all(bytes);
  if (written) written = staged->set_mode(mode);
  if (written) written = staged->finish_writing();
  if (!written) return fail("Cannot write the update: " + written.error().text());
  if (Status started = run_self_check(staged->fd(), target.filename().string()); !started) return started;
  if (Status step = staged->persist_as(target.filename().string()); !step) {
    return fail("Cannot put the update in place: " + step.error().text());
  }
  return {};
}

void remove_staged_updates(const fs::path& executable) {
  const std::string prefix = staged_prefix(executable);
  Result<OpenFolder> folder = OpenFolder::open(folder_of(executable));
  if (!folder) return;
  remove_stale_temp_files(folder->fd(), TempNameForm{prefix, ""}, std::chrono::system_clock::time_point::max(),
                          remove_unheld_own_file);
}

Status restart_as(const fs::path& executable, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors opened without close-on-exec (by any library) would leak into
  // the new image; the single-instance lock among them would turn it away.
  mark_close_on_exec_from(STDERR_FILENO + 1, descriptor_limit());
  ::execv(executable.c_str(), argv.data());
  return fail("Cannot start the updated program: " + system_text(errno));
}

}  // namespace orvane
