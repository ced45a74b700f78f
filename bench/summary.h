// The figures the start-up benchmark prints: every start of the program and
// of the baseline, their medians, and the program's two ratios against the
// baseline with the goal they are held to.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "start_run.h"

namespace orvane::bench {

// The goal for both ratios: the program may take at most this many times the
// baseline's time and memory.
inline constexpr double kRatioGoal = 1.3;

// The median of `values` (the mean of the middle two for an even count);
// 0 for none.
double median(std::vector<double> values);

struct Ratios {
  double time = 0;    // program median / baseline median, to the first call
  double memory = 0;  // the same for the memory of the process tree
};

// Both lists must hold at least one start.
Ratios ratios_of(std::span<const StartFigures> program, std::span<const StartFigures> baseline);

// The table of starts, the medians, which first calls were seen, and the
// ratios with their verdicts, as printed.
std::string summary_text(std::span<const StartFigures> program,
                         std::span<const StartFigures> baseline);

}  // namespace orvane::bench
