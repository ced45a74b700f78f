// The launch hand-over: a later start's message to the running copy, read as
// the single-instance listener reads it and, when well formed, answered by
// bringing a window forward from whatever state a run of window operations
// left the windows in; and the splash/main timing rule that decides when the
// main page takes over, at times the input chooses.
//
// Input, as FuzzedDataProvider splits it: from the end, the timing values;
// from the front, the hand-over message as a random-length text; the rest is
// the window operations, two per byte pair (which window, which operation).
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_focus.h"
#include "app/launch_handshake.h"
#include "app/launch_state.h"
#include "config/app_config.h"
#include "platform/desktop.h"
#include "platform/headless/scripted_dialogs.h"
#include "platform/headless/settable_clock.h"
#include "platform/headless/window_model.h"
#include "platform/single_instance.h"

namespace {

using namespace orvane;
using std::chrono::nanoseconds;

// The monotonic clock starts near zero at boot and the test host can move it
// on by a bounded amount: a century covers both.
constexpr std::int64_t kLatestTime = std::int64_t{100} * 366 * 24 * 3600 * 1'000'000'000;

void check(bool promise_holds) {
  if (!promise_holds) std::abort();
}

// The windows as a desktop layer holds them, with nothing else.
class ModelDesktop final : public DesktopApp {
 public:
  ModelDesktop() { windows_.open(app_config().windows); }

  DesktopWindow* window(std::string_view label) override { return windows_.window(label); }
  void run_on_main_thread(std::function<void()> task) override { task(); }
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

 private:
  WindowModel windows_;
  ScriptedDialogs dialogs_;
  RecordingOpener opener_;
  SettableClock clock_;
};

void operate(DesktopWindow& window, std::uint8_t operation) {
  switch (operation % 7) {
    case 0: (void)window.show(); break;
    case 1: (void)window.hide(); break;
    case 2: (void)window.set_focus(); break;
    case 3: (void)window.minimize(); break;
    case 4: (void)window.maximize(); break;
    case 5: (void)window.unmaximize(); break;
    default: (void)window.close(); break;
  }
}

// A second start brings the splash, or else the main window, forward, and
// leaves a minimised one minimised.
void check_focus(const std::vector<std::uint8_t>& operations) {
  ModelDesktop desktop;
  for (std::size_t i = 0; i + 1 < operations.size(); i += 2) {
    const std::string_view label = operations[i] % 2 == 0 ? kMainWindowLabel : kSplashWindowLabel;
    if (DesktopWindow* window = desktop.window(label)) operate(*window, operations[i + 1]);
  }
  DesktopWindow* expected = desktop.window(kSplashWindowLabel);
  if (expected == nullptr) expected = desktop.window(kMainWindowLabel);
  check(focus_existing_window(desktop) == (expected != nullptr));
  if (expected == nullptr) return;
  const bool minimized = expected->is_minimized().value_or(false);
  check(expected->is_visible().value_or(false));
  check(minimized || expected->is_focused().value_or(false));
}

void check_handover(std::string_view message, const std::vector<std::uint8_t>& operations) {
  const std::optional<Handover> handover = decode_handover(message);
  if (!handover) return;
  check(encode_handover(*handover) == message);
  check_focus(operations);
}

// Once the hand-over is due it stays due, and the launch state answers what
// the rule says.
void check_timing(FuzzedDataProvider& provider) {
  using Time = SteadyTime;
  auto time = [&provider] {
    return Time(nanoseconds(provider.ConsumeIntegralInRange<std::int64_t>(0, kLatestTime)));
  };
  const bool splash_reported = provider.ConsumeBool();
  const Time shown = time();
  const Time started = time();
  const Time now = time();
  const Time later = time();
  const std::optional<Time> shown_at = splash_reported ? std::optional<Time>(shown) : std::nullopt;
  if (now <= later && hand_over_due(shown_at, started, now)) {
    check(hand_over_due(shown_at, started, later));
  }

  LaunchState launch;
  launch.entered = provider.ConsumeBool();
  launch.program_ending = provider.ConsumeBool();
  if (shown_at) check(note_splash_shown(launch, *shown_at).has_value());
  const Result<std::optional<LaunchEnd>> end = launch_end_at(launch, started, now);
  check(end.has_value());
  if (launch.entered) {
    check(*end == LaunchEnd::entered);
  } else if (!launch.program_ending) {
    check(end->has_value() == hand_over_due(shown_at, started, now));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  check_timing(provider);
  const std::string message = provider.ConsumeRandomLengthString(kMaxHandoverBytes);
  const std::vector<std::uint8_t> operations = provider.ConsumeRemainingBytes<std::uint8_t>();
  check_handover(message, operations);
  return 0;
}
