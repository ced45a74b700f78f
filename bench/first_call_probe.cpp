#include "first_call_probe.h"

#include <utility>

#include "config/app_config.h"
#include "startup_report.h"

namespace orvane::bench {

Result<int> FirstCallProbe::run_event_loop(const Context& context, std::function<Status()> on_ready,
                                           std::function<void(PageCall)> on_page_call,
                                           DeclaredBytesCheck check_bytes) {
  auto watched = [this, forward = std::move(on_page_call)](PageCall call) {
    if (!seen_call_ && call.window == watched_window_) {
      seen_call_ = true;
      report(call);
      // Queued behind the call's own work, so the core answers it first.
      inner_.run_on_main_thread([this] { close_windows(); });
    }
    forward(std::move(call));
  };
  return inner_.run_event_loop(context, std::move(on_ready), std::move(watched), std::move(check_bytes));
}

void FirstCallProbe::report(const PageCall& call) {
  Result<StartupReport> taken = report_first_call(call.name, call.window);
  if (!taken) {
    outcome_ = fail(taken.error());
    return;
  }
  print_report(*taken);
  outcome_ = {};
}

// A window that refuses to close keeps the program running; the bench runner
// ends it after its grace time.
void FirstCallProbe::close_windows() {
  for (std::string_view label : {kSplashWindowLabel, kMainWindowLabel}) {
    if (DesktopWindow* open = inner_.window(label)) (void)open->close();
  }
}

}  // namespace orvane::bench
