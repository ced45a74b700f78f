// A desktop layer that hands everything to the program's own layer and
// watches the page calls on their way to the core. At the first call from the
// watched window's page it writes the start-up report (see
// startup_report.h), lets the call go on to the core as usual, and then
// closes the windows so that the program ends. Calls from other windows pass
// unwatched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace orvane::bench {

class FirstCallProbe final : public DesktopLayer {
 public:
  // `inner` must outlive the probe.
  FirstCallProbe(DesktopLayer& inner, std::string_view watched_window)
      : inner_(inner),
        watched_window_(watched_window),
        outcome_(fail("No call from the page of \"" + watched_window_ + "\" reached the core.")) {}

  FirstCallProbe(const FirstCallProbe&) = delete;
  FirstCallProbe& operator=(const FirstCallProbe&) = delete;

  Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                             std::function<void(PageCall)> on_page_call,
                             DeclaredBytesCheck check_bytes) override;

  DesktopWindow* window(std::string_view label) override { return inner_.window(label); }
  void run_on_main_thread(std::function<void()> task) override {
    inner_.run_on_main_thread(std::move(task));
  }
  Dialogs& dialogs() override { return inner_.dialogs(); }
  Opener& opener() override { return inner_.opener(); }
  const Clock& clock() const override { return inner_.clock(); }

  // Whether a report was written; the error text when the first call came
  // but could not be measured, or when none came from the watched window.
  Status outcome() const { return outcome_; }

 private:
  void report(const PageCall& call);
  void close_windows();

  DesktopLayer& inner_;
  std::string watched_window_;
  bool seen_call_ = false;
  Status outcome_;
};

}  // namespace orvane::bench
