// The backup commands. backup_status, backup_run, backup_configure and
// backup_restore run on the main thread and hold the session lock for their
// whole run, backup and restore work included. export_backup and
// backup_choose_folder show a system dialog: they hold the lock only before
// and after it, and refuse when another business was signed in meanwhile.
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/command_registry.h"
#include "app/save_export.h"
#include "auth/owner_session.h"
#include "backups/backup_runs.h"
#include "backups/backup_settings.h"
#include "files/json_file.h"
#include "storage/document_validation.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFolderDialogFailedText = "The folder dialog failed: ";

JsonAnswer answer_of(const BackupStatus& status) {
  return JsonAnswer::from_text(
      to_json(status).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::int64_t seconds_now(const AppState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(
             state.app.clock().wall_now().time_since_epoch())
      .count();
}

// Runs `operation` with the data folder and the signed-in business folder,
// the session lock held throughout.
template <class Operation>
auto with_signed_in(AppState& state, Operation&& operation)
    -> decltype(operation(fs::path(), fs::path())) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  Result<fs::path> folder = require_signed_in(**session);
  if (!folder) return fail(folder.error());
  return operation(state.workspace->data_dir, *folder);
}

Result<JsonAnswer> status_answer(const Result<BackupStatus>& status) {
  if (!status) return fail(status.error());
  return answer_of(*status);
}

Result<JsonAnswer> backup_status(AppState& state) {
  return status_answer(with_signed_in(state, [&](const fs::path& data, const fs::path& business) {
    return backup_status_of(data, business, seconds_now(state));
  }));
}

Result<JsonAnswer> backup_run(AppState& state, bool force) {
  return status_answer(with_signed_in(state, [&](const fs::path& data, const fs::path& business) {
    return create_backup(data, business, force, seconds_now(state));
  }));
}

Result<JsonAnswer> backup_configure(AppState& state, const json& settings_argument) {
  // The record is read as the settings file is, its type as a whole too (an
  // array of its fields included); a mismatch is an argument error, and the
  // command's body does not run.
  Result<BackupSettings> settings = backup_settings_from_json(settings_argument);
  if (!settings) {
    return fail(invalid_args_text("backup_configure", "settings", settings.error().text()));
  }
  return status_answer(with_signed_in(state, [&](const fs::path& data, const fs::path& business) {
    return configure_backups(data, business, *settings, seconds_now(state));
  }));
}

Result<JsonAnswer> backup_restore(AppState& state, const std::string& id) {
  Status restored = with_signed_in(state, [&](const fs::path& data, const fs::path& business) {
    return restore_backup(data, business, id, seconds_now(state));
  });
  if (!restored) return fail(restored.error());
  return JsonAnswer(nullptr);
}

// The page's document as it came, pretty with its keys sorted, through the
// save-dialog export. Any file name is accepted.
ExportFile document_export(std::shared_ptr<const json> document) {
  return ExportFile{
      .suggested_name = "orvane-backup.json",
      .filter_label = "JSON backup",
      .filter_extension = "json",
      .required_extension = std::nullopt,
      .wrong_extension_text = "",
      .no_folder_text = "Invalid backup location",
      .inside_data_text = "Save the backup outside the app's workspace directory.",
      .check_content = [document] { return validate_booking_document(*document); },
      .write = [document](StagedFile& file) -> Status {
        Result<std::string> text = to_stored_json(*document);
        if (!text) return fail(text.error());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
        return file.write_all(std::span(bytes, text->size()));
      },
  };
}

Result<std::optional<fs::path>> ask_for_folder(AppState& state) {
  try {
    return state.app.dialogs().pick_folder();
  } catch (const std::exception& error) {
    return fail(kFolderDialogFailedText + std::string(error.what()));
  } catch (...) {
    return fail(kFolderDialogFailedText + std::string("unknown failure"));
  }
}

// After the picker: the same owner, then the status when cancelled, else the
// chosen folder stored over the settings in effect.
Result<JsonAnswer> store_chosen_folder(AppState& state, const fs::path& remembered,
                                       const std::optional<fs::path>& chosen) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  if (Status owner = same_owner(**session, remembered); !owner) return fail(owner.error());
  const fs::path& data = state.workspace->data_dir;
  Result<BackupStatus> status = backup_status_of(data, remembered, seconds_now(state));
  if (!status || !chosen) return status_answer(status);
  BackupSettings settings = status->settings;
  settings.folder = utf8_lossy(chosen->string());
  return status_answer(configure_backups(data, remembered, settings, seconds_now(state)));
}

void backup_choose_folder(AppState& state, Runtime& runtime, LaterAnswer answer) {
  if (!state.workspace) return answer(fail(kNotSetUpText));
  Result<fs::path> remembered = signed_in_folder(state);
  if (!remembered) return answer(fail(remembered.error()));
  runtime.spawn_blocking(
      [&state, remembered = std::move(*remembered), answer = std::move(answer)] {
        Result<std::optional<fs::path>> chosen = ask_for_folder(state);
        if (!chosen) return answer(fail(chosen.error()));
        answer(store_chosen_folder(state, remembered, *chosen));
      });
}

}  // namespace

std::vector<CommandRow> backup_commands(AppState& state, Runtime& runtime) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"backup_status", sync, {}},
       CommandHandler([&state](const CommandCall&) { return backup_status(state); })},
      {{"backup_run", sync, {{"force", boolean}}},
       CommandHandler(
           [&state](const CommandCall& call) { return backup_run(state, call.args.boolean("force")); })},
      {{"backup_configure", sync, {{"settings", any}}},
       CommandHandler([&state](const CommandCall& call) {
         return backup_configure(state, call.args.any("settings"));
       })},
      {{"backup_choose_folder", async, {}},
       LaterCommandHandler([&state, &runtime](const CommandCall&, LaterAnswer answer) {
         backup_choose_folder(state, runtime, std::move(answer));
       })},
      {{"backup_restore", sync, {{"id", string}}},
       CommandHandler([&state](const CommandCall& call) {
         return backup_restore(state, call.args.string("id"));
       })},
      {{"export_backup", async, {{"data", any}}},
       LaterCommandHandler([&state, &runtime](const CommandCall& call, LaterAnswer answer) {
         save_export_file(state, runtime,
                          document_export(std::make_shared<const json>(call.args.any("data"))),
                          std::move(answer));
       })},
  };
}

}  // namespace orvane
