// The desktop layer of the headless test host: the core's pages served on
// 127.0.0.1, page calls taken over loopback HTTP, windows kept as a recorded
// model, dialogs and the opener answered by what tests set, and a clock that
// tests can fix and advance. See host_server.h for the routes.
//
// The "main thread" is one serial executor: the set-up and every page call
// run there, one at a time, in the order they came; it keeps running posted
// tasks until the layer is destroyed, so work handed to it while the core
// shuts down still runs. The event loop runs once, until SIGTERM, SIGINT or
// request_stop() (also after both windows have closed), and then answers 0.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/headless/headless_options.h"
#include "platform/headless/host_server.h"
#include "platform/headless/reply_waiters.h"
#include "platform/headless/scripted_dialogs.h"
#include "platform/headless/serial_executor.h"
#include "platform/headless/settable_clock.h"
#include "platform/headless/stop_signal.h"
#include "platform/headless/window_model.h"

namespace orvane {

class HeadlessLayer final : public DesktopLayer {
 public:
  // Blocks SIGTERM and SIGINT for the calling thread and the threads started
  // after it (call it first in main), makes the run's token and binds the
  // listener. Requests wait until the event loop runs.
  static Result<std::unique_ptr<HeadlessLayer>> create(HeadlessOptions options);
  ~HeadlessLayer() override;

  HeadlessLayer(const HeadlessLayer&) = delete;
  HeadlessLayer& operator=(const HeadlessLayer&) = delete;

  // "http://127.0.0.1:PORT/"
  std::string url() const;
  const std::string& token() const { return token_; }
  const NetworkSeams& network_seams() const { return seams_; }

  // Ends the event loop as SIGTERM does; safe from any thread.
  void request_stop();

  Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                             std::function<void(PageCall)> on_page_call,
                             DeclaredBytesCheck check_bytes) override;

  DesktopWindow* window(std::string_view label) override;
  void run_on_main_thread(std::function<void()> task) override;
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

 private:
  HeadlessLayer(NetworkSeams seams, std::string token, std::unique_ptr<StopSignal> stop,
                std::unique_ptr<HostServer> server);

  // On the main thread: runs the set-up and, when it succeeds, opens the
  // door to page calls.
  void set_up(const std::function<Status()>& on_ready, std::function<void(PageCall)> on_page_call);
  // From an HTTP thread: one page call, answered when the command answers.
  Result<JsonAnswer> invoke(std::string window, std::string cmd, nlohmann::json args);
  // Closes the door to page calls and answers the loop's outcome.
  Result<int> finish();

  const NetworkSeams seams_;
  const std::string token_;
  std::unique_ptr<StopSignal> stop_;
  WindowModel windows_;
  ScriptedDialogs dialogs_;
  RecordingOpener opener_;
  SettableClock clock_;
  ReplyWaiters replies_;
  std::unique_ptr<HostServer> server_;

  // Used on the main thread only.
  std::function<void(PageCall)> page_calls_;  // empty until set-up succeeded
  std::optional<Error> setup_error_;

  // Last: tasks may use everything above until the executor is joined.
  SerialExecutor main_thread_;
};

}  // namespace orvane
