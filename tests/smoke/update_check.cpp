// The program as orvane-bookings runs it (one copy per user, the GTK layer,
// the core and its pages), pointed at the smoke test's update server, which
// announces a signed copy of this very executable as a newer version. The
// update is driven through the main page's bridge, as the update panel does:
//   - A first start waits for the bridge, checks and downloads, appends
//     "installing <pid>" to <state file> and installs. The install starts
//     the staged copy with --self-check alone (run_bookings answers it
//     before anything else), replaces this executable and starts it again
//     in the same process.
//   - A start that finds "installing" in <state file> is the updated copy: it
//     appends "restarted <pid> <its executable>" once its page is up, and
//     closes its windows (ending with 0) once <state file>.close exists.
// Anything that goes wrong appends "failed: <what>" and closes the windows.
//
//   orvane-update-check <state file> [--connect-to H:P:A:P] [--ca-file F]
//                       [--updater-public-key BASE64]
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "platform/headless/headless_options.h"
#include "program/bookings_program.h"
#include "updater/executable_swap.h"
#include "page_script.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using smoke::run_page_script;
using smoke::web_view_of;

constexpr guint kPollMilliseconds = 250;
constexpr gint64 kDriveLimitMicroseconds = 120 * G_USEC_PER_SEC;

// Once the document is complete its load handlers have run, so the page's own
// check has been asked for and cannot start later and drop a downloaded package.
constexpr const char* kBridgeUp =
    "return document.readyState === 'complete' && typeof window.desktop?.updaterAction === 'function';";
// The page checks for updates itself when it loads, and the core refuses a
// second operation while one runs: a refusal for that reason is tried again.
constexpr const char* kCheckAndDownload = R"(return (async () => {
  const act = async (action) => {
    for (let tries = 1; ; tries += 1) {
      try {
        return await window.desktop.updaterAction(action);
      } catch (error) {
        if (tries === 100 || !String(error).includes('already running')) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  };
  const check = await act('check');
  if (check.phase !== 'available') return 'the check answered ' + JSON.stringify(check);
  const download = await act('download');
  if (download.phase !== 'ready') return 'the download answered ' + JSON.stringify(download);
  return true;
})())";
constexpr const char* kInstall = R"(return (async () => {
  try {
    await window.desktop.updaterAction('install');
    return 'the install answered';
  } catch (error) {
    return 'the install failed: ' + error;
  }
})())";

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void append_line(const fs::path& file, const std::string& line) {
  std::ofstream(file, std::ios::app) << line << '\n' << std::flush;
  std::cout << line << std::endl;
}

// The program's layer, with the update driven on its main thread once the
// core is set up.
class UpdateDrive final : public DesktopLayer {
 public:
  UpdateDrive(GtkLayer& inner, fs::path state) : inner_(inner), state_(std::move(state)) {
    restarted_ = file_text(state_).find("installing") != std::string::npos;
  }

  Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                             std::function<void(PageCall)> on_page_call,
                             DeclaredBytesCheck check_bytes) override {
    auto ready = [this, forward = std::move(on_ready)] {
      Status status = forward();
      if (status) {
        started_ = g_get_monotonic_time();
        poll_later();
      }
      return status;
    };
    return inner_.run_event_loop(context, std::move(ready), std::move(on_page_call), std::move(check_bytes));
  }

  DesktopWindow* window(std::string_view label) override { return inner_.window(label); }
  void run_on_main_thread(std::function<void()> task) override { inner_.run_on_main_thread(std::move(task)); }
  Dialogs& dialogs() override { return inner_.dialogs(); }
  Opener& opener() override { return inner_.opener(); }
  const Clock& clock() const override { return inner_.clock(); }

 private:
  enum class Stage { waiting_for_bridge, downloading, installing, waiting_to_close };

  void poll_later() {
    g_timeout_add(kPollMilliseconds, [](gpointer self) {
      static_cast<UpdateDrive*>(self)->poll();
      return G_SOURCE_REMOVE;
    }, this);
  }

  void poll() {
    if (g_get_monotonic_time() - started_ > kDriveLimitMicroseconds) return give_up("time ran out");
    switch (stage_) {
      case Stage::waiting_for_bridge:
        return evaluate(kBridgeUp, [this](const json& up) {
          if (up != json(true)) return poll_later();
          restarted_ ? announce_restart() : download();
        });
      case Stage::waiting_to_close:
        if (fs::exists(fs::path(state_.string() + ".close"))) return close_windows();
        return poll_later();
      case Stage::downloading:
      case Stage::installing:
        return;  // their answers move on
    }
  }

  void download() {
    stage_ = Stage::downloading;
    evaluate(kCheckAndDownload, [this](const json& answer) {
      if (answer != json(true)) return give_up(answer.dump());
      stage_ = Stage::installing;
      append_line(state_, "installing " + std::to_string(::getpid()));
      // A successful install never answers: this process becomes the new copy.
      evaluate(kInstall, [this](const json& refused) { give_up(refused.dump()); });
    });
  }

  void announce_restart() {
    Result<fs::path> executable = running_executable();
    if (!executable) return give_up(executable.error().text());
    append_line(state_, "restarted " + std::to_string(::getpid()) + " " + executable->string());
    stage_ = Stage::waiting_to_close;
    poll_later();
  }

  void give_up(const std::string& what) {
    append_line(state_, "failed: " + what);
    close_windows();
  }

  // Runs `script` (a function body) in the main page; `done` gets its value.
  void evaluate(const char* script, std::function<void(const json&)> done) {
    WebKitWebView* view = web_view_of(inner_.window(kMainWindowLabel));
    if (view == nullptr) return done(json("no main window"));
    run_page_script(view, script, std::move(done));
  }

  void close_windows() {
    for (std::string_view label : {kSplashWindowLabel, kMainWindowLabel}) {
      if (DesktopWindow* open = inner_.window(label)) (void)open->close();
    }
  }

  GtkLayer& inner_;
  fs::path state_;
  bool restarted_ = false;
  Stage stage_ = Stage::waiting_for_bridge;
  gint64 started_ = 0;
};

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: orvane-update-check <state file> [--connect-to ...] [--ca-file ...] "
                 "[--updater-public-key ...]\n";
    return 2;
  }
  const std::filesystem::path state = argv[1];
  const std::vector<std::string_view> options_given(argv + 2, argv + argc);
  auto options = orvane::parse_headless_options(options_given);
  if (!options) {
    std::cerr << "orvane-update-check: " << options.error().text() << '\n';
    return 2;
  }
  orvane::ProgramSeams seams{
      .network = std::move(options->seams),
      .updater = std::move(options->updater),
      .wrap_layer = [state](orvane::GtkLayer& layer) -> std::unique_ptr<orvane::DesktopLayer> {
        return std::make_unique<orvane::UpdateDrive>(layer, state);
      }};
  return orvane::run_bookings(std::span<char* const>(argv, static_cast<std::size_t>(argc)), std::move(seams));
}
