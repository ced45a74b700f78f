// A desktop for the suites that look at what commands do to windows.
//
// Every operation and state query on its windows is logged in order as
// "<label>:<name>", marked " (off the main thread)" when it did not come from
// the thread that made the desktop. The names are show, hide, focus, close,
// minimize, maximize, unmaximize, decorations(true|false), drag, is_visible,
// is_maximized, is_minimized and is_focused. A test may refuse any entry: the
// call then fails with the refusal's text and changes nothing.
//
// Work posted to the main thread waits until the test serves it with
// serve_until(), or is dropped once the test has ended the loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "core/app/gate.h"
#include "platform/desktop.h"

namespace orvane::testing_support {

using WindowLog = std::vector<std::string>;

// Every dialog is cancelled.
class CancelledDialogs final : public Dialogs {
 public:
  std::optional<std::filesystem::path> save_file(const SaveDialogRequest&) override { return {}; }
  std::optional<std::filesystem::path> pick_folder() override { return {}; }
};

// Opens nothing and says it did.
class NoOpener final : public Opener {
 public:
  Status open_url(std::string_view) override { return {}; }
};

// Stands still unless moved; with a step, every reading moves it on. Its
// monotonic time is far from the machine's, so that a command which read the
// machine's clock instead would never see its time come.
class ManualClock final : public Clock {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;

  static constexpr SteadyTime kStart = SteadyTime(std::chrono::hours(24 * 365 * 40));

  std::chrono::system_clock::time_point wall_now() const override { return {}; }
  SteadyTime monotonic_now() const override {
    std::lock_guard lock(mutex_);
    SteadyTime now = now_;
    now_ += step_;
    return now;
  }
  void step_each_reading(std::chrono::nanoseconds step) {
    std::lock_guard lock(mutex_);
    step_ = step;
  }

 private:
  mutable std::mutex mutex_;
  mutable SteadyTime now_ = kStart;
  std::chrono::nanoseconds step_{0};
};

// The log and the refusals that the windows of one desktop share.
class WindowRecorder {
 public:
  // An empty text refuses with "refused: <entry>".
  void refuse(std::string entry, std::string text = "") {
    std::lock_guard lock(mutex_);
    if (text.empty()) text = "refused: " + entry;
    refusals_[std::move(entry)] = std::move(text);
  }

  Status record(const std::string& entry) {
    std::lock_guard lock(mutex_);
    const bool on_main = std::this_thread::get_id() == main_thread_;
    log_.push_back(on_main ? entry : entry + " (off the main thread)");
    auto refusal = refusals_.find(entry);
    if (refusal != refusals_.end()) return fail(refusal->second);
    return {};
  }

  WindowLog log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  const std::thread::id main_thread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  WindowLog log_;
  std::map<std::string, std::string> refusals_;
};

// What a window's operations have set; tests may also set it directly.
struct WindowFlags {
  bool visible = false;
  bool focused = false;
  bool maximized = false;
  bool minimized = false;
  bool closed = false;
};

class RecordingWindow final : public DesktopWindow {
 public:
  RecordingWindow(std::string label, std::string title, WindowRecorder& recorder)
      : label_(std::move(label)), title_(std::move(title)), recorder_(recorder) {}

  WindowFlags& flags() { return flags_; }

  std::string_view label() const override { return label_; }
  std::string title() const override { return title_; }
  Status show() override { return act("show", [&] { flags_.visible = true; }); }
  Status hide() override { return act("hide", [&] { flags_.visible = false; }); }
  Status set_focus() override {
    return act("focus", [&] {
      flags_.focused = true;
      flags_.minimized = false;  // focusing restores a minimised window
    });
  }
  Status close() override { return act("close", [&] { flags_.closed = true; }); }
  Status minimize() override { return act("minimize", [&] { flags_.minimized = true; }); }
  Status maximize() override { return act("maximize", [&] { flags_.maximized = true; }); }
  Status unmaximize() override { return act("unmaximize", [&] { flags_.maximized = false; }); }
  Status set_decorations(bool decorated) override {
    return act(decorated ? "decorations(true)" : "decorations(false)", [] {});
  }
  Status start_dragging() override { return act("drag", [] {}); }
  Result<bool> is_visible() const override { return query("is_visible", flags_.visible); }
  Result<bool> is_maximized() const override { return query("is_maximized", flags_.maximized); }
  Result<bool> is_minimized() const override { return query("is_minimized", flags_.minimized); }
  Result<bool> is_focused() const override { return query("is_focused", flags_.focused); }

 private:
  Status act(std::string_view name, const std::function<void()>& change) {
    Status done = recorder_.record(label_ + ":" + std::string(name));
    if (done) change();
    return done;
  }
  Result<bool> query(std::string_view name, bool state) const {
    Status answered = recorder_.record(label_ + ":" + std::string(name));
    if (!answered) return fail(answered.error());
    return state;
  }

  std::string label_;
  std::string title_;
  WindowRecorder& recorder_;
  WindowFlags flags_;
};

class FakeDesktop final : public DesktopApp {
 public:
  // Opens a window for each label, titled as its label.
  explicit FakeDesktop(std::initializer_list<std::string> labels = {"main", "splash"}) {
    for (const std::string& label : labels) open(label, label);
  }

  void open(const std::string& label, std::string title) {
    windows_[label] = std::make_unique<RecordingWindow>(label, std::move(title), recorder_);
  }
  // Gone without a trace: window() answers nullptr as for a closed window.
  void remove(const std::string& label) { windows_.erase(label); }
  RecordingWindow& recording(const std::string& label) { return *windows_.at(label); }
  void refuse(std::string entry, std::string text = "") {
    recorder_.refuse(std::move(entry), std::move(text));
  }
  WindowLog log() const { return recorder_.log(); }
  ManualClock& manual_clock() { return clock_; }

  DesktopWindow* window(std::string_view label) override {
    auto found = windows_.find(std::string(label));
    if (found == windows_.end() || found->second->flags().closed) return nullptr;
    return found->second.get();
  }
  void run_on_main_thread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    if (loop_ended_) return;  // the task is destroyed unrun, here
    posted_.push_back(std::move(task));
    posted_changed_.notify_all();
  }
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

  void end_loop() {
    std::lock_guard lock(mutex_);
    loop_ended_ = true;
  }

  // On the main thread: serves posted work until `answer` is ready. False
  // when it is not ready within the tests' patience.
  template <class T>
  bool serve_until(const std::future<T>& answer) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        posted_changed_.wait_for(lock, std::chrono::milliseconds(5),
                                 [&] { return !posted_.empty(); });
        if (posted_.empty()) continue;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
    }
    return true;
  }

 private:
  WindowRecorder recorder_;
  std::map<std::string, std::unique_ptr<RecordingWindow>> windows_;
  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<std::function<void()>> posted_;
  bool loop_ended_ = false;
  CancelledDialogs dialogs_;
  NoOpener opener_;
  ManualClock clock_;
};

}  // namespace orvane::testing_support
