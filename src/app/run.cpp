#include "app/run.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/launch_focus.h"
#include "app/run_core.h"
#include "config/app_config.h"
#include "platform/gtk/gtk_layer.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"

namespace orvane {
namespace {

// The per-user runtime folder when the session has one, else the
// application folder.
Result<std::filesystem::path> single_instance_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::error_code error;
    const std::filesystem::path folder(runtime);
    if (folder.is_absolute() && std::filesystem::is_directory(folder, error)) return folder;
  }
  return app_folder();
}

Handover this_start(std::span<char* const> command_line) {
  Handover handover;
  for (const char* argument : command_line) {
    if (argument != nullptr) handover.arguments.emplace_back(argument);
  }
  std::error_code error;
  handover.working_folder = std::filesystem::current_path(error);
  return handover;
}

// The first copy's claim; nullptr when another copy runs. Without a usable
// folder the program runs unguarded rather than not at all.
Result<std::unique_ptr<PrimaryInstance>> claim_first_copy() {
  Result<std::filesystem::path> folder = single_instance_folder();
  if (!folder) return fail(folder.error());
  return claim_single_instance(kAppIdentifier, *folder);
}

}  // namespace

int run(std::span<char* const> command_line) {
  // Declared before the claim so that it outlives the claim's listener,
  // which posts to it.
  std::unique_ptr<GtkLayer> layer;

  Result<std::unique_ptr<PrimaryInstance>> claim = claim_first_copy();
  if (claim && *claim == nullptr) {
    Result<std::filesystem::path> folder = single_instance_folder();
    Status handed = folder ? hand_over_to_running_copy(kAppIdentifier, *folder, this_start(command_line))
                           : Status(fail(folder.error()));
    if (!handed) std::cerr << "Orvane Bookings is already running: " << handed.error() << '\n';
    return 0;
  }
  if (!claim) std::cerr << "Running without the single-instance guard: " << claim.error() << '\n';

  Result<std::unique_ptr<GtkLayer>> created = GtkLayer::create();
  if (!created) {
    std::cerr << "Unable to start Orvane Bookings: " << created.error() << '\n';
    return kStartupFailureStatus;
  }
  layer = std::move(*created);
  if (claim) {
    GtkLayer* app = layer.get();
    (*claim)->start_listening([app](Handover) {
      app->run_on_main_thread([app] { focus_existing_window(*app); });
    });
  }
  return run_core(*layer);
}

}  // namespace orvane
