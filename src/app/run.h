// The program's run procedure: one copy per user, the GTK desktop layer, then
// the shared core on it.
#pragma once

#include <span>

namespace orvane {

// Runs the program and answers its exit status. A second start hands
// `command_line` and its working folder to the running copy and answers 0;
// a display that cannot be opened answers 101 with
// "Unable to start Orvane Bookings: <reason>" on standard error.
int run(std::span<char* const> command_line);

}  // namespace orvane
