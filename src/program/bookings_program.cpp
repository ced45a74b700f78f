#include "program/bookings_program.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/launch_focus.h"
#include "app/run_core.h"
#include "config/app_config.h"
#include "files/own_folders.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "program/program_umask.h"
#include "updater/executable_swap.h"
#include "updater/self_check.h"

namespace orvane {
namespace {

// The per-user runtime folder when the session has one that is the user's
// alone (a shared one would let another user's process take the hand-over),
// else the application folder, given back 0700 if a start left it otherwise.
Result<std::filesystem::path> single_instance_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const std::filesystem::path folder(runtime);
    if (is_private_folder_of_user(folder)) return folder;
  }
  Result<std::filesystem::path> folder = app_folder();
  if (folder) mend_own_folder(*folder);
  return folder;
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

// How long the running copy waits for its main thread to bring a window
// forward before it declines a start.
constexpr auto kFocusAnswerLimit = std::chrono::seconds(2);

// Brings the running copy's window forward; false when the copy is ending
// (no window is left, or its main thread no longer takes work), so that the
// new start runs by itself instead.
bool take_over_start(GtkLayer& app) {
  auto focused = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = focused->get_future();
  app.run_on_main_thread([&app, focused] { focused->set_value(focus_existing_window(app)); });
  if (answer.wait_for(kFocusAnswerLimit) != std::future_status::ready) return false;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return false;  // the task was dropped: the event loop has ended
  }
}

// The first copy's claim; nullptr when this start went to the running copy.
// Without a usable folder the program runs unguarded rather than not at all.
Result<std::unique_ptr<PrimaryInstance>> claim_first_copy(std::span<char* const> command_line,
                                                          std::string& not_handed) {
  Result<std::filesystem::path> folder = single_instance_folder();
  if (!folder) return fail(folder.error());
  return claim_or_hand_over(kAppIdentifier, *folder, this_start(command_line), not_handed);
}

}  // namespace

int run_bookings(std::span<char* const> command_line, ProgramSeams seams) {
  // An update about to replace the program starts it so first: it answers
  // before it claims the single copy, opens a window or touches a folder.
  if (asks_for_self_check(command_line)) return answer_self_check();

  // Before GTK, the web engine or the single-instance listener start a
  // process or thread: what they make must stay the owner's to use.
  use_program_umask();

  // Declared before the claim so that it outlives the claim's listener,
  // which posts to it.
  std::unique_ptr<GtkLayer> layer;

  std::string not_handed;
  Result<std::unique_ptr<PrimaryInstance>> claim = claim_first_copy(command_line, not_handed);
  if (claim && *claim == nullptr) {
    if (!not_handed.empty()) std::cerr << "Orvane Bookings is already running: " << not_handed << '\n';
    return 0;
  }
  if (!claim) {
    std::cerr << "Running without the single-instance guard: " << claim.error().text() << '\n';
  }
  // What an install cut short left beside the program goes; an install under
  // way, of another copy (one with another single-instance folder, or none),
  // holds its staged file locked and keeps it.
  if (Result<std::filesystem::path> executable = running_executable()) remove_staged_updates(*executable);

  Result<std::unique_ptr<GtkLayer>> created = GtkLayer::create();
  if (!created) {
    std::cerr << "Unable to start Orvane Bookings: " << created.error().text() << '\n';
    return kStartupFailureStatus;
  }
  layer = std::move(*created);
  if (claim) {
    GtkLayer* app = layer.get();
    (*claim)->start_listening([app](Handover) { return take_over_start(*app); });
  }
  if (!seams.wrap_layer) return run_core(*layer, std::move(seams.network), std::move(seams.updater));
  std::unique_ptr<DesktopLayer> wrapped = seams.wrap_layer(*layer);
  return run_core(*wrapped, std::move(seams.network), std::move(seams.updater));
}

}  // namespace orvane
