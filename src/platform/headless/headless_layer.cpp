/*
 * Builds the headless desktop layer and runs its single event loop. create() makes the stop
 * signal, the token and the bound server in that order and returns the first failure.
 * run_event_loop() opens the windows, posts the set-up to the serial main-thread executor and
 * starts the server with routes that pass page calls through invoke(). It then blocks until a stop
 * is requested. HTTP threads wait on reply slots while their calls run on the main thread, so
 * those waits are released before the server is stopped, and finish() reads the set-up outcome on
 * the main thread.
 */
#include "platform/headless/headless_layer.h"

#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "assets/request_path.h"
#include "config/context.h"
#include "platform/headless/host_token.h"

namespace orvane {

Result<std::unique_ptr<HeadlessLayer>> HeadlessLayer::create(HeadlessOptions options) {
  auto stop = StopSignal::create();
  if (!stop) return fail(stop.error());
  auto token = make_host_token();
  if (!token) return fail(token.error());
  auto server = HostServer::bind(options.port, *token);
  if (!server) return fail(server.error());
  return std::unique_ptr<HeadlessLayer>(new HeadlessLayer(
      std::move(options.seams), std::move(*token), std::move(*stop), std::move(*server)));
}

HeadlessLayer::HeadlessLayer(NetworkSeams seams, std::string token,
                             std::unique_ptr<StopSignal> stop, std::unique_ptr<HostServer> server)
    : seams_(std::move(seams)),
      token_(std::move(token)),
      stop_(std::move(stop)),
      server_(std::move(server)) {}

// close_all() ends every wait still blocked in invoke(); destroying the server first would wait on
// those requests forever.
HeadlessLayer::~HeadlessLayer() {
  // The server's threads call into the members below; they go first.
  replies_.close_all();
  server_.reset();
}

std::string HeadlessLayer::url() const { return server_->origin() + "/"; }

void HeadlessLayer::request_stop() { stop_->request_stop(); }

Result<int> HeadlessLayer::run_event_loop(const Context& context, std::function<Status()> on_ready,
                                          std::function<void(PageCall)> on_page_call,
                                          DeclaredBytesCheck check_bytes) {
  windows_.open(context.config.windows);
  main_thread_.post(
      [this, on_ready = std::move(on_ready), on_page_call = std::move(on_page_call)]() mutable {
        set_up(on_ready, std::move(on_page_call));
      });

  // serve_page captures the context by reference, which holds because the server is stopped before
  // this method returns.
  const std::string origin = server_->origin();
  server_->start(HostRoutes{
      .windows = windows_,
      .dialogs = dialogs_,
      .opener = opener_,
      .clock = clock_,
      .invoke =
          [this](std::string window, std::string cmd, nlohmann::json args) {
            return invoke(std::move(window), std::move(cmd), std::move(args));
          },
      .check_bytes = std::move(check_bytes),
      .serve_page =
          [&context, origin](std::string_view target) {
            return serve(context.assets,
                         request_path_from_address(origin + std::string(target), origin),
                         context.config.content_security_policy, origin);
          },
  });

  // Order matters here: waiting requests are released first, so that stop() can finish the
  // requests in progress and join the threads.
  stop_->wait();
  replies_.close_all();
  server_->stop();
  return finish();
}

void HeadlessLayer::set_up(const std::function<Status()>& on_ready,
                           std::function<void(PageCall)> on_page_call) {
  // This default stays in place when the set-up throws something other than a std::exception.
  Status ready = fail("the set-up failed");
  try {
    ready = on_ready();
  } catch (const std::exception& error) {
    ready = fail(std::string("the set-up failed: ") + error.what());
  } catch (...) {
  }
  if (!ready) {
    // page_calls_ stays empty, so any page call posted later is dropped and its waiter gets the
    // no-answer text.
    setup_error_ = std::move(ready.error());
    stop_->request_stop();
    return;
  }
  page_calls_ = std::move(on_page_call);
}

Result<JsonAnswer> HeadlessLayer::invoke(std::string window, std::string cmd,
                                         nlohmann::json args) {
  // The slot is opened before the call is posted, so an answer can never arrive before there is a
  // slot to receive it.
  ReplyWaiters::Pending pending = replies_.open();
  PageCall call{
      .name = std::move(cmd),
      .args = std::move(args),
      .window = std::move(window),
      .origin = PageOrigin::kLocal,
      .reply = std::move(pending.reply),
  };
  // Only the page call holds the reply now: if it is dropped unanswered,
  // the wait below ends with the no-answer text.
  main_thread_.post([this, call = std::move(call)]() mutable {
    // When the set-up has not succeeded, or finish() has run, the call is destroyed here
    // unanswered.
    if (page_calls_) page_calls_(std::move(call));
  });
  return replies_.wait(pending.slot);
}

Result<int> HeadlessLayer::finish() {
  auto outcome = std::make_shared<std::promise<Result<int>>>();
  std::future<Result<int>> answer = outcome->get_future();
  // This runs after every task posted before it. Page calls posted after it find page_calls_
  // empty, and answer.get() blocks until the executor reaches this task.
  main_thread_.post([this, outcome] {
    page_calls_ = nullptr;
    outcome->set_value(setup_error_ ? Result<int>(fail(*setup_error_)) : Result<int>(0));
  });
  return answer.get();
}

DesktopWindow* HeadlessLayer::window(std::string_view label) { return windows_.window(label); }

void HeadlessLayer::run_on_main_thread(std::function<void()> task) {
  main_thread_.post(std::move(task));
}

}  // namespace orvane
