// One measured start of a benchmarked program: started from here with HOME,
// the XDG folders and the runtime folder inside a scratch home of its own,
// its report read from its standard output, and then it and every process it
// started ended and reaped before the next start, so that no start shares
// CPU time with another.
//
// Each program keeps one scratch home across its starts, as a user's home
// persists: the first start fills the caches that the libraries keep there
// (media plug-in registry, fonts, the web view's data) and the program's own
// files, and later starts find them, as every start but the very first does.
//
// The caller must have made itself a child subreaper
// (PR_SET_CHILD_SUBREAPER), so that the program's helper processes come back
// to it when the program ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "base/result.h"

namespace orvane::bench {

// A throw-away home, removed with everything in it when it goes.
class ScratchHome {
 public:
  // Makes a new one below the system's temporary folder.
  static Result<ScratchHome> make();

  ScratchHome(ScratchHome&& other) noexcept;
  ScratchHome& operator=(ScratchHome&&) = delete;
  ~ScratchHome();

  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path runtime() const { return root_ / "runtime"; }
  // Standard error of the latest start.
  std::filesystem::path log() const { return root_ / "stderr.log"; }

 private:
  explicit ScratchHome(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path root_;
};

struct StartLimits {
  std::chrono::seconds until_report{60};
  // After the report: time for the program to end by itself, then it and its
  // helpers are killed.
  std::chrono::seconds until_exit{10};
};

struct StartFigures {
  double to_first_call_ms = 0;  // from just before the program was started
  double pss_mib = 0;           // its whole process tree at the first call
  std::size_t processes = 0;
  std::string command;  // the first call and its window, as reported
  std::string window;
};

// Starts `program` (no arguments) in `home` and measures it. An error text,
// with the end of the program's standard error, when it gives no report in
// time.
Result<StartFigures> measure_start(const std::filesystem::path& program, const ScratchHome& home,
                                   const StartLimits& limits = {});

}  // namespace orvane::bench
