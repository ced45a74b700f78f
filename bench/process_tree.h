// The memory of a process together with every process it started. WebKit
// runs its web and network processes apart from the program, so the memory a
// web-view program costs is the sum over its whole tree.
//
// Memory is counted as Pss (proportional set size, from
// /proc/<pid>/smaps_rollup): each shared page is split among the processes
// that map it, so libraries shared inside the tree are counted once in all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::bench {

// The parent process in the text of /proc/<pid>/stat; nothing when the text
// is not a stat line. The command name may hold spaces and parentheses.
std::optional<pid_t> parent_in_stat(std::string_view stat_text);

// The "Pss:" figure (KiB) in the text of /proc/<pid>/smaps_rollup; nothing
// when the text has none (a process that has already ended).
std::optional<std::uint64_t> pss_kib_in_rollup(std::string_view rollup_text);

// The descendants of `root` in `parents` (pairs of process and parent), in
// no particular order; `root` itself is not among them.
std::vector<pid_t> descendants_in(pid_t root, const std::vector<std::pair<pid_t, pid_t>>& parents);

// The descendants of `root` among the processes running now.
std::vector<pid_t> running_descendants(pid_t root);

struct TreeMemory {
  std::uint64_t pss_kib = 0;
  std::size_t processes = 0;  // `root` and the descendants that were counted
};

// The memory of `root` and its running descendants. A descendant that ends
// while it is being read is left out; an error text when `root` cannot be
// read or a descendant's memory is hidden from us.
Result<TreeMemory> tree_memory(pid_t root);

}  // namespace orvane::bench
