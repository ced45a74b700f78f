#include "updater/executable_swap.h"

#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/system_text.h"
#include "files/open_folder.h"
#include "updater/self_check.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr unsigned int kNewExecutableMode = 0755;
// Only the owner may start the package until it has passed the self-check.
constexpr unsigned int kStagedProgramMode = 0700;
constexpr std::string_view kDeletedSuffix = " (deleted)";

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
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  Result<OpenFolder> opened = OpenFolder::open(folder);
  if (!opened) return fail("Cannot open the program's folder: " + opened.error().text());
  unsigned int mode = kNewExecutableMode;
  struct stat existing{};
  if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  Result<StagedFile> staged = StagedFile::create(*opened, kStagedProgramMode);
  if (!staged) return fail("Cannot write beside the program's file: " + staged.error().text());
  if (Status step = staged->write_all(bytes); !step) {
    return fail("Cannot write the update: " + step.error().text());
  }
  if (Status step = staged->finish_writing(); !step) {
    return fail("Cannot write the update: " + step.error().text());
  }
  if (Status started = run_self_check(staged->path()); !started) return started;
  if (Status step = staged->set_mode(mode); !step) {
    return fail("Cannot write the update: " + step.error().text());
  }
  if (Status step = staged->persist_as(target.filename().string()); !step) {
    return fail("Cannot put the update in place: " + step.error().text());
  }
  return {};
}

Status restart_as(const fs::path& executable, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors opened without close-on-exec (by any library) would leak into
  // the new image; the single-instance lock among them would turn it away.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(executable.c_str(), argv.data());
  return fail("Cannot start the updated program: " + system_text(errno));
}

}  // namespace orvane
