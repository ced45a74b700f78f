#include "app/command_registry.h"

namespace orvane {

void bind_commands(CommandTable& table, AppState& state) {
  bind_launch_commands(table, state);
  bind_window_frame_commands(table, state);
  bind_reset_command(table, state);
  bind_account_commands(table, state);
  bind_portal_commands(table, state);
  bind_google_commands(table, state);
  bind_booking_commands(table, state);
}

}  // namespace orvane
