// Where every command's handler is bound into the command table. Each group
// of commands lives in a file of its own named after it.
#pragma once

#include "app/app_state.h"
#include "app/command_table.h"
#include "google/google_sign_in.h"

namespace orvane {

// Binds every command that exists so far; the rest stay unbound and answer
// "Command <name> not found".
void bind_commands(CommandTable& table, AppState& state);

// splash_ready, splash_can_enter, splash_enter, finish_launch
void bind_launch_commands(CommandTable& table, AppState& state);
// set_access_window, access_window_action
void bind_window_frame_commands(CommandTable& table, AppState& state);
// reset_app_data
void bind_reset_command(CommandTable& table, AppState& state);
// auth_status, auth_register, auth_login, auth_logout, auth_password
void bind_account_commands(CommandTable& table, AppState& state);
// auth_cloud_login, auth_cloud_signup, register_business_portal
void bind_portal_commands(CommandTable& table, AppState& state);
// auth_google_login, auth_complete_google_setup; `settings` name Google's
// client and the loopback redirect (tests move it to a free port).
void bind_google_commands(CommandTable& table, AppState& state,
                          GoogleSignInSettings settings = {});
// load_bookings, save_bookings
void bind_booking_commands(CommandTable& table, AppState& state);

}  // namespace orvane
