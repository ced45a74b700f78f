// The booking document commands: load_bookings and save_bookings. Both run
// on the main thread and hold the session lock from start to end, so they
// never interleave with each other or with any other workspace command.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "auth/owner_session.h"
#include "backups/backup_runs.h"
#include "base/json_answer.h"
#include "storage/booking_store.h"

namespace orvane {
namespace {

using nlohmann::json;

// The document goes to the page as the text it was loaded into.
Result<JsonAnswer> load_bookings(AppState& state) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  Result<std::filesystem::path> folder = require_signed_in(**session);
  if (!folder) return fail(folder.error());
  Result<std::optional<std::string>> document = load_booking_document(*folder);
  if (!document) return fail(document.error());
  if (!*document) return JsonAnswer(nullptr);
  return JsonAnswer::from_text(std::move(**document));
}

Result<json> save_bookings(AppState& state, const CommandArgs& args) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  Result<std::filesystem::path> folder = require_signed_in(**session);
  if (!folder) return fail(folder.error());
  // The automatic backup, when one is due; its failure is recorded in the
  // backup history and never fails the save.
  const AfterSave after_save = [&state](const std::filesystem::path& workspace_folder,
                                        std::chrono::system_clock::time_point now) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    [[maybe_unused]] Result<BackupStatus> backup =
        create_backup(state.workspace->data_dir, workspace_folder, false, seconds);
  };
  Status saved =
      save_booking_document(*folder, args.any("data"), state.app.clock().wall_now(), after_save);
  if (!saved) return fail(saved.error());
  return nullptr;
}

}  // namespace

std::vector<CommandRow> booking_commands(AppState& state) {
  using enum CommandKind;
  return {
      {{"load_bookings", sync, {}},
       CommandHandler([&state](const CommandCall&) { return load_bookings(state); })},
      {{"save_bookings", sync, {{"data", ArgType::any}}},
       CommandHandler([&state](const CommandCall& call) { return save_bookings(state, call.args); })},
  };
}

}  // namespace orvane
