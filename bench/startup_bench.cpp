// The start-up benchmark: starts the program's probe and the baseline window
// program in turn, each in a scratch home of its own, and prints the time from process
// start to the first page call reaching the core, the memory of the process
// tree at that moment, their medians and the program's ratios against the
// baseline. Run it on a display of its own (for example under xvfb-run).
//
//   orvane-startup-bench <probe> <baseline> [starts of each, default 5]
//
// Ends with 0 when every start was measured (whether or not the goal was
// met), 1 when one failed, 2 on a wrong command line.
#include <sys/prctl.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "start_run.h"
#include "summary.h"

namespace orvane::bench {
namespace {

constexpr int kDefaultStarts = 5;
constexpr int kMaxStarts = 50;

struct Programs {
  std::filesystem::path probe;
  std::filesystem::path baseline;
};

// A program and the home that it keeps across its starts.
struct Subject {
  std::filesystem::path program;
  ScratchHome home;
};

// Measures a start of `subject` into `starts`; prints the error and answers
// false when the start failed.
bool measure_into(const Subject& subject, std::vector<StartFigures>& starts) {
  Result<StartFigures> figures = measure_start(subject.program, subject.home);
  if (!figures) {
    std::cerr << "The benchmark stopped: " << figures.error().text() << '\n';
    return false;
  }
  starts.push_back(std::move(*figures));
  return true;
}

// The order alternates from round to round, so that neither program always
// runs right after the other.
int run_bench(const Programs& programs, int rounds) {
  // WebKit's helper processes outlive the programs for a moment; as a
  // subreaper this process gets them back and ends them between starts.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::cerr << "Cannot become a subreaper: " << std::strerror(errno) << '\n';
    return 1;
  }
  Result<ScratchHome> probe_home = ScratchHome::make();
  Result<ScratchHome> baseline_home = ScratchHome::make();
  if (!probe_home || !baseline_home) {
    std::cerr << (probe_home ? baseline_home.error().text() : probe_home.error().text()) << '\n';
    return 1;
  }
  const Subject probe{programs.probe, std::move(*probe_home)};
  const Subject baseline{programs.baseline, std::move(*baseline_home)};

  // One unmeasured start of each first: it fills both homes and brings the
  // libraries into the page cache, so that every measured start is an
  // ordinary one.
  std::vector<StartFigures> warm_up;
  if (!measure_into(probe, warm_up) || !measure_into(baseline, warm_up)) return 1;

  std::vector<StartFigures> probe_starts;
  std::vector<StartFigures> baseline_starts;
  for (int round = 0; round < rounds; ++round) {
    const bool probe_first = round % 2 == 0;
    const bool measured =
        probe_first ? measure_into(probe, probe_starts) && measure_into(baseline, baseline_starts)
                    : measure_into(baseline, baseline_starts) && measure_into(probe, probe_starts);
    if (!measured) return 1;
  }
  std::cout << "Start-up: " << rounds
            << " starts of each, alternating, after one unmeasured start\n"
            << summary_text(probe_starts, baseline_starts);
  return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  const auto usage = [] {
    std::cerr << "usage: orvane-startup-bench <probe> <baseline> [starts of each, 1 to 50]\n";
    return 2;
  };
  if (argc != 3 && argc != 4) return usage();
  int rounds = orvane::bench::kDefaultStarts;
  if (argc == 4) {
    const std::string_view text(argv[3]);
    const auto [end, parsed] = std::from_chars(text.data(), text.data() + text.size(), rounds);
    if (parsed != std::errc() || end != text.data() + text.size() || rounds < 1 ||
        rounds > orvane::bench::kMaxStarts) {
      return usage();
    }
  }
  return orvane::bench::run_bench({.probe = argv[1], .baseline = argv[2]}, rounds);
}
