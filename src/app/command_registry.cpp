#include "app/command_registry.h"

#include <utility>

namespace orvane {

Result<CommandTable> standard_command_table(AppState& state, Runtime& runtime,
                                            GoogleSignInSettings google) {
  using enum ArgType;
  using enum CommandKind;
  CommandTable table;
  Status built = table.add_all(launch_commands(state, runtime));
  auto add_rows = [&](std::vector<CommandRow> rows) {
    if (built) built = table.add_all(std::move(rows));
  };
  // Commands the pages already call whose work is not built yet, listed here
  // and nowhere else. Each answers "Command <name> not found" until its rows
  // join a group.
  auto add_planned = [&](std::vector<CommandSpec> specs) {
    for (CommandSpec& spec : specs) {
      if (built) built = table.add_planned(std::move(spec));
    }
  };
  add_rows(window_frame_commands(state));
  add_rows(reset_commands(state));
  add_rows(account_commands(state));
  add_rows(booking_commands(state));
  add_rows(export_commands(state, runtime));
  add_rows(portal_commands(state));
  add_rows(google_commands(state, std::move(google)));
  add_rows(backup_commands(state, runtime));
  add_planned({{"updater_action", async, {{"action", string}}}});
  if (!built) return fail(built.error());
  return table;
}

}  // namespace orvane
