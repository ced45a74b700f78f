/*
 * Formats the start-up benchmark's results. The helpers gather one figure from every start into a
 * list of doubles, which median reduces to one value. summary_text prints the distinct first calls
 * seen, a header, one row per pair of starts and a median row. It ends with two verdict lines from
 * ratios_of, which divides the program's medians by the baseline's.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace orvane::bench {
namespace {

// The member pointer picks the figure to collect. processes is an integer count, so process_counts
// converts it separately.
std::vector<double> column(std::span<const StartFigures> starts, double StartFigures::*field) {
  std::vector<double> values;
  for (const StartFigures& start : starts) values.push_back(start.*field);
  return values;
}

std::vector<double> process_counts(std::span<const StartFigures> starts) {
  std::vector<double> values;
  for (const StartFigures& start : starts) values.push_back(static_cast<double>(start.processes));
  return values;
}

// The fixed widths line the figures up under the header. The label is 8 characters wide and
// left-aligned, times take 10 characters with one decimal, MiB take 9, and process counts are
// whole numbers in 6.
std::string row(const char* label, double program_ms, double program_mib, double program_processes,
                double baseline_ms, double baseline_mib, double baseline_processes) {
  char line[160];
  std::snprintf(line, sizeof line, "%-8s %10.1f %9.1f %6.0f   %10.1f %9.1f %6.0f\n", label,
                program_ms, program_mib, program_processes, baseline_ms, baseline_mib,
                baseline_processes);
  return line;
}

std::string header() {
  char lines[240];
  std::snprintf(lines, sizeof lines, "%-8s %28s   %28s\n%-8s %10s %9s %6s   %10s %9s %6s\n", "",
                "------------ program -------", "----------- baseline -------", "start",
                "to call ms", "Pss MiB", "procs", "to call ms", "Pss MiB", "procs");
  return lines;
}

// A ratio of 1.25 prints "1.25x (goal: at most 1.3x: met)". A ratio equal to the goal still counts
// as met.
std::string verdict(const char* what, double ratio) {
  char line[120];
  std::snprintf(line, sizeof line, "%-22s %.2fx  (goal: at most %.1fx: %s)\n", what, ratio,
                kRatioGoal, ratio <= kRatioGoal ? "met" : "NOT met");
  return line;
}

std::string first_calls(std::span<const StartFigures> starts) {
  // The set removes duplicates and sorts, so starts that all report the same call give a single
  // entry.
  std::set<std::string> seen;
  for (const StartFigures& start : starts)
    seen.insert(start.command + " from \"" + start.window + "\"");
  std::string text;
  for (const std::string& call : seen) text += (text.empty() ? "" : ", ") + call;
  return text;
}

}  // namespace

// values is taken by copy, so the caller's list is not reordered. For {5, 1, 4, 2}, middle is 2,
// upper is 4 and lower is max(1, 2) = 2, which gives 3.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  std::ranges::nth_element(values, values.begin() + static_cast<std::ptrdiff_t>(middle));
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // After nth_element the lower half holds the smaller values, its largest
  // being the other middle one.
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2;
}

Ratios ratios_of(std::span<const StartFigures> program, std::span<const StartFigures> baseline) {
  // For example, a program median of 130 ms over a baseline median of 100 ms gives 1.3.
  return Ratios{.time = median(column(program, &StartFigures::to_first_call_ms)) /
                        median(column(baseline, &StartFigures::to_first_call_ms)),
                .memory = median(column(program, &StartFigures::pss_mib)) /
                          median(column(baseline, &StartFigures::pss_mib))};
}

std::string summary_text(std::span<const StartFigures> program,
                         std::span<const StartFigures> baseline) {
  std::string text = "First call reaching the core: program " + first_calls(program) +
                     "; baseline " + first_calls(baseline) + "\n\n";
  text += header();
  // Rows stop at the shorter list, but the medians below still use every start of both lists.
  for (std::size_t i = 0; i < std::min(program.size(), baseline.size()); ++i) {
    const std::string label = std::to_string(i + 1);
    text += row(label.c_str(), program[i].to_first_call_ms, program[i].pss_mib,
                static_cast<double>(program[i].processes), baseline[i].to_first_call_ms,
                baseline[i].pss_mib, static_cast<double>(baseline[i].processes));
  }
  text += row("median", median(column(program, &StartFigures::to_first_call_ms)),
              median(column(program, &StartFigures::pss_mib)), median(process_counts(program)),
              median(column(baseline, &StartFigures::to_first_call_ms)),
              median(column(baseline, &StartFigures::pss_mib)), median(process_counts(baseline)));
  const Ratios ratios = ratios_of(program, baseline);
  text += "\n" + verdict("time to first call", ratios.time) +
          verdict("memory at first call", ratios.memory);
  return text;
}

}  // namespace orvane::bench
