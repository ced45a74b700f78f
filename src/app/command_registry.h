// The command groups and the program's table made of them. Each group's
// function lives in the file of that group and returns its complete rows;
// a command's name is written once, in its row, next to its handler.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/command_table.h"
#include "app/runtime.h"
#include "auth/account.h"
#include "google/google_sign_in.h"

namespace orvane {

// The program's table: every group's rows and the planned commands, in the
// fixed order the pages have always been given. Fails, naming the row, on a
// duplicate row or a row without a handler.
Result<CommandTable> standard_command_table(AppState& state, Runtime& runtime,
                                            GoogleSignInSettings google = {});

// finish_launch waits on `runtime`'s timers.
std::vector<CommandRow> launch_commands(AppState& state, Runtime& runtime);
std::vector<CommandRow> window_frame_commands(AppState& state);
std::vector<CommandRow> reset_commands(AppState& state);
// `check_password` is verify_password; tests hold a sign-in inside it.
using PasswordCheck = std::function<Result<bool>(const Account&, std::string_view password)>;
std::vector<CommandRow> account_commands(AppState& state,
                                         PasswordCheck check_password = verify_password);
std::vector<CommandRow> booking_commands(AppState& state);
// The folder picker and the export's save dialog wait on `runtime`'s
// blocking pool.
std::vector<CommandRow> backup_commands(AppState& state, Runtime& runtime);
// The save dialog waits on `runtime`'s blocking pool.
std::vector<CommandRow> export_commands(AppState& state, Runtime& runtime);
std::vector<CommandRow> portal_commands(AppState& state);
// `settings` name Google's client and the loopback redirect (tests move it to
// a free port).
std::vector<CommandRow> google_commands(AppState& state, GoogleSignInSettings settings = {});

}  // namespace orvane
