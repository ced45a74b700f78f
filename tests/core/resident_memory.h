// The process's resident memory, for the suites that check a buffer grows
// with what arrives rather than with what was named.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace orvane::testing_support {

// The resident memory of this process, from /proc/self/status.
inline std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace orvane::testing_support
