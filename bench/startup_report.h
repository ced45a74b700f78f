// What a benchmarked program reports when the first message from its page
// reaches it: the moment (on the machine-wide monotonic clock, so that the
// process that started it can subtract its own start time) and the memory of
// its process tree at that moment. Both the program's probe and the baseline
// window program write the same one-line report on standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane::bench {

struct StartupReport {
  std::int64_t first_call_ns = 0;  // CLOCK_MONOTONIC
  std::uint64_t pss_kib = 0;       // the whole process tree
  std::size_t processes = 0;
  std::string command;  // the first call's name
  std::string window;   // the window whose page sent it

  friend bool operator==(const StartupReport&, const StartupReport&) = default;
};

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process.
std::int64_t monotonic_ns();

// Takes the time first, then measures this process's tree.
Result<StartupReport> report_first_call(std::string command, std::string window);

// One line of JSON, without the newline.
std::string report_line(const StartupReport& report);

// The report in `line`; an error text when the line is not one.
Result<StartupReport> parse_report_line(std::string_view line);

// Writes the report line to standard output and flushes it.
void print_report(const StartupReport& report);

}  // namespace orvane::bench
