#include "app/command_registry.h"

#include <utility>

namespace orvane {

Result<CommandTable> standard_command_table(AppState& state, Runtime& runtime,
                                            GoogleSignInSettings google) {
  CommandTable table;
  Status built = table.add_all(launch_commands(state, runtime));
  auto add_rows = [&](std::vector<CommandRow> rows) {
    if (built) built = table.add_all(std::move(rows));
  };
  add_rows(window_frame_commands(state));
  add_rows(reset_commands(state));
  add_rows(account_commands(state));
  add_rows(booking_commands(state));
  add_rows(export_commands(state, runtime));
  add_rows(portal_commands(state));
  add_rows(google_commands(state, std::move(google)));
  add_rows(backup_commands(state, runtime));
  add_rows(updater_commands(state, runtime));
  if (!built) return fail(built.error());
  return table;
}

}  // namespace orvane
