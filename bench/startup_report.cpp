/*
 * Builds, writes and reads back the one-line start-up report. report_first_call reads the
 * monotonic clock and then measures this process's tree through tree_memory, so the measurement's
 * own cost stays out of the recorded moment. report_line turns the five fields into a JSON object.
 * parse_report_line accepts a line only when each field is present with its exact JSON type.
 */
#include "startup_report.h"

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <utility>

#include "process_tree.h"

namespace orvane::bench {

std::int64_t monotonic_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // tv_sec is widened to 64 bits before it is scaled, so the product cannot overflow a narrower
  // time_t; for example, 12 s and 500 ns give 12000000500.
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

Result<StartupReport> report_first_call(std::string command, std::string window) {
  // Walking the process tree for its memory takes time, which would be added to the moment if the
  // clock were read afterwards.
  const std::int64_t now = monotonic_ns();
  Result<TreeMemory> memory = tree_memory(::getpid());
  if (!memory) return fail("cannot measure the memory: " + memory.error().text());
  return StartupReport{.first_call_ns = now,
                       .pss_kib = memory->pss_kib,
                       .processes = memory->processes,
                       .command = std::move(command),
                       .window = std::move(window)};
}

std::string report_line(const StartupReport& report) {
  const nlohmann::json line = {{"first_call_ns", report.first_call_ns},
                               {"pss_kib", report.pss_kib},
                               {"processes", report.processes},
                               {"command", report.command},
                               {"window", report.window}};
  // An indent of -1 puts the whole object on one line. The replace handler turns invalid UTF-8 in
  // the command or window into the replacement character instead of throwing, and ensure_ascii
  // false keeps other text as UTF-8.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<StartupReport> parse_report_line(std::string_view line) {
  // Exceptions are off, so malformed text gives a discarded value here rather than throwing.
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return fail("not a report line");
  // A member of the wrong type counts as missing. A negative time parses as number_integer, not
  // number_unsigned, so it is refused.
  const auto field = [&parsed](const char* name, nlohmann::json::value_t type) {
    const auto found = parsed.find(name);
    return found != parsed.end() && found->type() == type ? &*found : nullptr;
  };
  using Type = nlohmann::json::value_t;
  const nlohmann::json* first_call = field("first_call_ns", Type::number_unsigned);
  const nlohmann::json* pss = field("pss_kib", Type::number_unsigned);
  const nlohmann::json* processes = field("processes", Type::number_unsigned);
  const nlohmann::json* command = field("command", Type::string);
  const nlohmann::json* window = field("window", Type::string);
  if (!first_call || !pss || !processes || !command || !window) {
    return fail("a report line lacks a field: " + std::string(line));
  }
  // The JSON number was read as unsigned, but the field is int64_t. Larger values are refused
  // instead of wrapping to negative.
  if (first_call->get<std::uint64_t>() > std::uint64_t{INT64_MAX}) {
    return fail("a report line's time is out of range: " + std::string(line));
  }
  return StartupReport{.first_call_ns = first_call->get<std::int64_t>(),
                       .pss_kib = pss->get<std::uint64_t>(),
                       .processes = processes->get<std::size_t>(),
                       .command = command->get<std::string>(),
                       .window = window->get<std::string>()};
}

// std::endl flushes, so a parent reading through a pipe sees the line at once.
void print_report(const StartupReport& report) { std::cout << report_line(report) << std::endl; }

}  // namespace orvane::bench
