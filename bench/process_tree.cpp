/*
 * Finds a process's descendants and sums their proportional memory from /proc. running_parents
 * reads each numbered /proc entry's stat file into (pid, parent) pairs, and parent_in_stat pulls
 * the parent out of that text. descendants_in walks those pairs from a root. tree_memory adds the
 * Pss figure of each smaps_rollup, starting with the root's own, which must be present; a
 * descendant that vanishes between the listing and the read is skipped rather than treated as an
 * error.
 */
#include "process_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace orvane::bench {
namespace {

// The text of a /proc file; nothing when the process has gone (its folder
// or the file vanished, or reading finds it dead).
Result<std::optional<std::string>> read_proc_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Both codes mean the process is gone, which callers take as no text rather than as a failure.
    if (errno == ENOENT || errno == ESRCH) return std::nullopt;
    return fail("cannot open " + path + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  // Saved before close, which may change errno; it is used only when the last read failed.
  const int read_error = errno;
  ::close(fd);
  if (got < 0) {
    if (read_error == ESRCH) return std::nullopt;
    return fail("cannot read " + path + ": " + std::strerror(read_error));
  }
  return text;
}

std::string proc_path(pid_t pid, std::string_view file) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(file);
}

std::vector<std::pair<pid_t, pid_t>> running_parents() {
  std::vector<std::pair<pid_t, pid_t>> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names that are wholly a number are processes; others, such as "self", are skipped.
    if (parsed != std::errc() || end != name.data() + name.size()) continue;
    Result<std::optional<std::string>> stat = read_proc_file(proc_path(pid, "stat"));
    // A process that ended, or whose stat cannot be read, is left out without error.
    if (!stat || !*stat) continue;
    if (std::optional<pid_t> parent = parent_in_stat(**stat)) parents.emplace_back(pid, *parent);
  }
  return parents;
}

}  // namespace

std::optional<pid_t> parent_in_stat(std::string_view stat_text) {
  // "<pid> (<comm>) <state> <ppid> ...": the name ends at the last ')'.
  const std::size_t name_end = stat_text.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat_text.substr(name_end + 1);
  // After the name come a space, a one-character state and a space, then at least one more
  // character for the parent.
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  pid_t parent = 0;
  const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  // The parent must be followed by a space, so a field cut off at the end of the text, as in "5
  // (bash) S 12", is refused.
  if (parsed != std::errc() || end == rest.data() + rest.size() || *end != ' ') return std::nullopt;
  return parent;
}

std::optional<std::uint64_t> pss_kib_in_rollup(std::string_view rollup_text) {
  constexpr std::string_view kLabel = "\nPss:";
  // The newline in front lets a Pss line at the very start match the same label; the colon in the
  // label keeps Pss_Dirty and Pss_Anon from matching.
  const std::string text = "\n" + std::string(rollup_text);
  const std::size_t at = text.find(kLabel);
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(text).substr(at + kLabel.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::uint64_t kib = 0;
  const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
  if (parsed != std::errc() ||
      !std::string_view(end, rest.data() + rest.size()).starts_with(" kB")) {
    return std::nullopt;
  }
  return kib;
}

std::vector<pid_t> descendants_in(pid_t root, const std::vector<std::pair<pid_t, pid_t>>& parents) {
  std::vector<pid_t> found;
  std::vector<pid_t> to_visit{root};
  while (!to_visit.empty()) {
    const pid_t parent = to_visit.back();
    to_visit.pop_back();
    // Each parent taken from the stack rescans the whole table, and the results come out in the
    // order they were found.
    for (const auto& [pid, its_parent] : parents) {
      // A malformed table (a repeated or self-parented entry) must not loop.
      if (its_parent != parent || pid == root || std::ranges::find(found, pid) != found.end()) {
        continue;
      }
      found.push_back(pid);
      to_visit.push_back(pid);
    }
  }
  return found;
}

std::vector<pid_t> running_descendants(pid_t root) {
  return descendants_in(root, running_parents());
}

Result<TreeMemory> tree_memory(pid_t root) {
  Result<std::optional<std::string>> own = read_proc_file(proc_path(root, "smaps_rollup"));
  if (!own) return fail(own.error());
  const std::optional<std::uint64_t> own_kib = *own ? pss_kib_in_rollup(**own) : std::nullopt;
  if (!own_kib) return fail("no memory figure for process " + std::to_string(root));

  TreeMemory memory{.pss_kib = *own_kib, .processes = 1};
  // Descendants are listed once, at this moment, so a child started later is not counted.
  for (const pid_t pid : running_descendants(root)) {
    Result<std::optional<std::string>> rollup = read_proc_file(proc_path(pid, "smaps_rollup"));
    // A read failure other than the process having gone ends the whole measurement.
    if (!rollup) return fail(rollup.error());
    const std::optional<std::uint64_t> kib = *rollup ? pss_kib_in_rollup(**rollup) : std::nullopt;
    if (!kib) continue;  // ended, or a zombie with no memory left
    memory.pss_kib += *kib;
    ++memory.processes;
  }
  return memory;
}

}  // namespace orvane::bench
