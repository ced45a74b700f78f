// The program as it starts for its users (single-instance claim, GTK layer,
// the shared run procedure with the embedded pages), with its layer wrapped
// in a FirstCallProbe: it writes the start-up report when the first call of
// the splash page reaches the core and then ends. Ends with 1 when no report
// was made.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/run_core.h"
#include "config/app_config.h"
#include "first_call_probe.h"
#include "platform/gtk/gtk_layer.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"

namespace orvane::bench {
namespace {

// The claim the program makes at start, in the same folder. The bench gives
// the probe a runtime folder of its own and ends each start before the next,
// so the claim is always granted.
Result<std::unique_ptr<PrimaryInstance>> claim_like_the_program() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::error_code error;
    const std::filesystem::path folder(runtime);
    if (folder.is_absolute() && std::filesystem::is_directory(folder, error)) {
      return claim_single_instance(kAppIdentifier, folder);
    }
  }
  Result<std::filesystem::path> folder = app_folder();
  if (!folder) return fail(folder.error());
  return claim_single_instance(kAppIdentifier, *folder);
}

int run_probe() {
  Result<std::unique_ptr<PrimaryInstance>> claim = claim_like_the_program();
  if (!claim || *claim == nullptr) {
    std::cerr << "The probe needs a start of its own: "
              << (claim ? "another copy is running" : claim.error().text()) << '\n';
    return 1;
  }
  Result<std::unique_ptr<GtkLayer>> layer = GtkLayer::create();
  if (!layer) {
    std::cerr << "Unable to start the probe: " << layer.error().text() << '\n';
    return 1;
  }
  // The probe takes no later start over; it only holds the claim as the program does.
  (*claim)->start_listening([](Handover) { return false; });

  FirstCallProbe probe(**layer, kSplashWindowLabel);
  const int status = run_core(probe);
  if (Status reported = probe.outcome(); !reported) {
    std::cerr << reported.error().text() << '\n';
    return 1;
  }
  return status;
}

}  // namespace
}  // namespace orvane::bench

int main() { return orvane::bench::run_probe(); }
