// updater_action: the pages' one way to the updater. "status" reads the
// update status record; "check", "download" and "install" each hold the
// pending update for their whole run, so at most one of them runs and the
// others are refused at once. A check or download stops when the runtime
// begins to shut down, so closing the program never waits for a transfer.
// The status record's lock is only ever taken for short reads and writes,
// never across the network, and always after the pending update. Neither
// lock is the session lock, which this command never takes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/command_registry.h"
#include "config/app_config.h"
#include "updater/executable_swap.h"
#include "updater/updater.h"

namespace orvane {
namespace {

using nlohmann::json;
using PendingGuard = SingleHolderLock<PendingUpdate>::Guard;

constexpr const char* kBusyText = "An update operation is already running.";
constexpr const char* kInvalidActionText = "Invalid updater action.";
constexpr const char* kCheckFirstText = "Check for an available update first.";
constexpr const char* kDownloadFirstText = "Download an update first.";
constexpr const char* kCheckFailedPrefix = "Unable to check for updates: ";
constexpr const char* kDownloadFailedPrefix = "Download failed: ";

// A test install that does not restart keeps its call and the pending update
// until the host ends, as the restarted program would.
constexpr auto kParkedInstallHold = std::chrono::hours(24 * 365);

// Writes `members` over the record's; the lock's failure text when it is
// poisoned.
Status write_status(UpdateStatusLock& status, const json& members) {
  Result<UpdateStatusGuard> record = lock_updater_status(status);
  if (!record) return fail(record.error());
  for (const auto& [name, value] : members.items()) (**record)[name] = value;
  return {};
}

Result<json> copy_status(UpdateStatusLock& status) {
  Result<UpdateStatusGuard> record = lock_updater_status(status);
  if (!record) return fail(record.error());
  return **record;
}

// Percent of the announced total, whole, halves away from zero, at most 100;
// nothing without a usable total.
std::optional<double> download_percent(std::uint64_t received, std::optional<std::uint64_t> total) {
  if (!total || *total == 0) return std::nullopt;
  const double share = static_cast<double>(received) / static_cast<double>(*total) * 100.0;
  return std::min(std::round(share), 100.0);
}

UpdaterSettings updater_settings(const AppState& state) {
  UpdaterSettings settings = app_config().updater;
  if (state.updater.public_key) settings.public_key = *state.updater.public_key;
  return settings;
}

Result<json> check(const AppState& state, std::stop_token stop, UpdateStatusLock& status,
                   PendingUpdate& pending) {
  if (Status written =
          write_status(status, {{"phase", "checking"}, {"message", "Checking for updates…"}});
      !written) {
    return fail(written.error());
  }
  Result<Updater> updater = Updater::prepare(updater_settings(state), state.network);
  Result<std::optional<UpdateRelease>> found =
      updater ? updater->check(std::move(stop)) : Result<std::optional<UpdateRelease>>(fail(updater.error()));
  if (found) {
    Result<UpdateStatusGuard> record = lock_updater_status(status);
    if (!record) return fail(record.error());
    json& members = **record;
    if (*found) {
      members["phase"] = "available";
      members["message"] = "Version " + (*found)->version + " is available.";
      members["availableVersion"] = (*found)->version;
      members["notes"] = (*found)->notes;
    } else {
      members["phase"] = "current";
      members["message"] = "Orvane Bookings is up to date.";
      members["availableVersion"] = nullptr;
      members["notes"] = "";
    }
    pending.found = std::move(*found);
    pending.package.reset();
  } else if (Status written = write_status(
                 status,
                 {{"phase", "error"}, {"message", kCheckFailedPrefix + found.error().text()}});
             !written) {
    return fail(written.error());
  }
  return copy_status(status);
}

Result<json> download(const AppState& state, std::stop_token stop,
                      const std::shared_ptr<UpdateStatusLock>& status, PendingUpdate& pending) {
  if (!pending.found) return fail(kCheckFirstText);
  if (Status written = write_status(
          *status, {{"phase", "downloading"}, {"percent", 0}, {"message", "Downloading update…"}});
      !written) {
    return fail(written.error());
  }
  std::uint64_t received = 0;
  // The callback keeps its own handle to the record while the download runs.
  auto on_piece = [&received, record = status](std::size_t piece, std::optional<std::uint64_t> total) {
    received += piece;
    const std::optional<double> percent = download_percent(received, total);
    if (!percent) return;
    if (auto guard = record->lock()) (**guard)["percent"] = *percent;  // poisoned: skip the figure
  };
  Result<Updater> updater = Updater::prepare(updater_settings(state), state.network);
  Result<PackageBytes> package = updater ? updater->download(*pending.found, on_piece, std::move(stop))
                                         : Result<PackageBytes>(fail(updater.error()));
  if (!package) {
    if (Status written = write_status(
            *status,
            {{"phase", "error"}, {"message", kDownloadFailedPrefix + package.error().text()}});
        !written) {
      return fail(written.error());
    }
    return fail(package.error());
  }
  pending.package = std::move(*package);
  if (Status written = write_status(*status, {{"phase", "ready"},
                                              {"message", "Update downloaded. Ready to install."},
                                              {"percent", 100}});
      !written) {
    return fail(written.error());
  }
  return copy_status(*status);
}

// Shows the install under way in the record; the phase and message it
// replaced, for a refused install to put back.
Result<json> show_installing(UpdateStatusLock& status) {
  Result<UpdateStatusGuard> record = lock_updater_status(status);
  if (!record) return fail(record.error());
  json& members = **record;
  json replaced = {{"phase", members["phase"]}, {"message", members["message"]}};
  members["phase"] = "installing";
  members["message"] = "Installing update and restarting…";
  return replaced;
}

// Verifies and writes the package over the target; on success the program
// starts again from it and this never returns. The failure text otherwise.
Status install_and_restart(const AppState& state, Runtime& runtime, PendingGuard& pending,
                           const LaterAnswer& answer) {
  Result<Updater> updater = Updater::prepare(updater_settings(state), state.network);
  if (!updater) return fail(updater.error());
  Result<std::filesystem::path> target =
      state.updater.install_to ? Result<std::filesystem::path>(*state.updater.install_to)
                               : running_executable();
  if (!target) return fail(target.error());
  Result<std::vector<std::string>> command_line = own_command_line();
  if (!command_line) return fail(command_line.error());
  if (Status installed = updater->install(*pending->found, *pending->package, *target); !installed) {
    return installed;
  }
  if (state.updater.install_to) {
    // A test install: the call and the pending update stay held, as they
    // would while the program starts again.
    auto held = std::make_shared<PendingGuard>(std::move(pending));
    runtime.run_after(kParkedInstallHold, [held, answer] {});
    return {};
  }
  return restart_as(*target, std::move(*command_line));
}

// Runs the install with the record showing it; a refused install leaves the
// record as it was before, so the page reads the state it can act on again.
Status install_with_status(const AppState& state, Runtime& runtime, UpdateStatusLock& status,
                           PendingGuard& pending, const LaterAnswer& answer) {
  if (!pending->found || !pending->package) return fail(kDownloadFirstText);
  Result<json> replaced = show_installing(status);
  if (!replaced) return fail(replaced.error());
  Status installed = install_and_restart(state, runtime, pending, answer);
  if (!installed) {
    // A poisoned record answers its own text from now on; the refusal is
    // what this call reports.
    [[maybe_unused]] Status restored = write_status(status, *replaced);
  }
  return installed;
}

// Answers only when the install failed, after letting the pending update go.
void install(const AppState& state, Runtime& runtime, UpdateStatusLock& status, PendingGuard pending,
             const LaterAnswer& answer) {
  Status installed = install_with_status(state, runtime, status, pending, answer);
  if (installed) return;
  { PendingGuard released = std::move(pending); }
  answer(fail(installed.error()));
}

// Runs a check or a download with the pending update held; the hold ends
// before the answer goes, so the page's next action never meets it.
CommandAnswer run_held(AppState& state, const Runtime& runtime, const std::string& action,
                       PendingGuard pending) {
  Workspace& workspace = *state.workspace;
  if (action == "check") return check(state, runtime.stop_token(), *workspace.updater_status, *pending);
  if (action == "download") {
    return download(state, runtime.stop_token(), workspace.updater_status, *pending);
  }
  return fail(kInvalidActionText);
}

void updater_action(AppState& state, Runtime& runtime, const CommandCall& call, const LaterAnswer& answer) {
  if (!state.workspace) return answer(fail(kNotSetUpText));
  Workspace& workspace = *state.workspace;
  const std::string action = call.args.string("action");
  if (action == "status") return answer(copy_status(*workspace.updater_status));

  std::optional<PendingGuard> pending = workspace.pending_update.try_lock();
  if (!pending) return answer(fail(kBusyText));
  if (action == "install") {
    return install(state, runtime, *workspace.updater_status, std::move(*pending), answer);
  }
  CommandAnswer result = run_held(state, runtime, action, std::move(*pending));
  answer(std::move(result));
}

}  // namespace

std::vector<CommandRow> updater_commands(AppState& state, Runtime& runtime) {
  using enum ArgType;
  LaterCommandHandler handler = [&state, &runtime](const CommandCall& call, LaterAnswer answer) {
    updater_action(state, runtime, call, answer);
  };
  return {{{"updater_action", CommandKind::async, {{"action", string}}}, std::move(handler)}};
}

}  // namespace orvane
