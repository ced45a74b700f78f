// The self-check: before an update package replaces the program, it is
// started once as a program on this computer and must answer as this program
// answers. A file cut short, a library, a program whose loader or libraries
// this computer lacks (as one built against a newer system has) or one that
// is not this program fails it, so it never replaces a program that starts.
//
// Promises:
// - The package runs with kSelfCheckArgument alone, this process's
//   environment, standard input empty, standard error discarded, in a
//   process group of its own, and no descriptor of this process but the pipe
//   its standard output goes to.
// - It passes only when it prints self_check_answer() and nothing else and
//   ends with status 0 within kSelfCheckLimit.
// - Before the check answers, the package has ended (it is killed when it
//   runs past the limit) and been reaped, and its process group is killed,
//   with whatever it started that stayed in that group.
#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

inline constexpr std::string_view kSelfCheckArgument = "--self-check";
inline constexpr std::chrono::seconds kSelfCheckLimit{5};
inline constexpr const char* kCannotStartPrefix = "The update cannot start on this computer: ";

// Whether `command_line` (program name first) asks for the self-check:
// kSelfCheckArgument and nothing else.
bool asks_for_self_check(std::span<char* const> command_line);

// What this program prints for the self-check: its product name and a line
// end.
std::string self_check_answer();

// Prints self_check_answer() on standard output; the exit status (0, or 1
// when it could not be written).
int answer_self_check();

// Runs `program` for the self-check; kCannotStartPrefix and the reason when
// it fails.
Status run_self_check(const std::filesystem::path& program);

}  // namespace orvane
