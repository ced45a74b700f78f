// The self-check: before an update package replaces the program, it is
// started once as a program on this computer and must answer as this program
// answers. A file cut short, a library, a program whose loader or libraries
// this computer lacks (as one built against a newer system has) or one that
// is not this program fails it, so it never replaces a program that starts.
// It proves that the package loads and answers, not that its windows open.
// What it guards against is a signed package that cannot start here, not a
// process of the same user, which can change the file after its check.
//
// Promises:
// - The package runs from its open file itself, never through a name that
//   may since name another file, with kSelfCheckArgument alone, this
//   process's environment, standard input empty, in a process group of its
//   own, and no descriptor of this process but the pipes its standard output
//   and standard error go to (also where the kernel cannot mark a range of
//   descriptors close-on-exec at once: updater/close_on_exec.h).
// - It passes only when it prints self_check_answer() and nothing else and
//   ends with status 0 within kSelfCheckLimit.
// - A refusal of a package that started ends with the first line of what it
//   wrote on standard error (as a loader says what it lacks), as printable
//   text (text/unicode_text.h: printable_text) of at most 200 bytes, in
//   parentheses.
// - Before the check answers, the package has ended (it is killed when it
//   runs past the limit) and been reaped, and its process group is killed,
//   with whatever it started that stayed in that group. What it started that
//   left the group (setsid) is not reached and survives the check.
// - Should this process end during the check, the system kills the package
//   (the parent-death signal); what the package started survives that.
#pragma once

#include <chrono>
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

// Runs the program open as the descriptor `program` (open for reading and
// for no writing anywhere, with its execute bits set) for the self-check,
// under the program name `name`; kCannotStartPrefix and the reason when it
// fails.
Status run_self_check(int program, std::string_view name);

}  // namespace orvane
