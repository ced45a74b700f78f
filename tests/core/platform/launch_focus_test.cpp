#include "app/launch_focus.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A window that records the operations asked of it, in order.
class RecordingWindow final : public DesktopWindow {
 public:
  RecordingWindow(std::string label, std::vector<std::string>& log, bool failing)
      : label_(std::move(label)), log_(log), failing_(failing) {}

  std::string_view label() const override { return label_; }
  std::string title() const override { return label_; }
  Status show() override { return record("show"); }
  Status hide() override { return record("hide"); }
  Status set_focus() override { return record("focus"); }
  Status close() override { return record("close"); }
  Status minimize() override { return record("minimize"); }
  Status maximize() override { return record("maximize"); }
  Status unmaximize() override { return record("unmaximize"); }
  Status set_decorations(bool) override { return record("decorations"); }
  Status start_dragging() override { return record("drag"); }
  Result<bool> is_visible() const override { return false; }
  Result<bool> is_maximized() const override { return false; }
  Result<bool> is_minimized() const override { return false; }
  Result<bool> is_focused() const override { return false; }

 private:
  Status record(std::string operation) {
    log_.push_back(label_ + ":" + operation);
    if (failing_) return fail("refused");
    return {};
  }

  std::string label_;
  std::vector<std::string>& log_;
  bool failing_;
};

class NoDialogs final : public Dialogs {
 public:
  std::optional<std::filesystem::path> save_file(const SaveDialogRequest&) override { return {}; }
  std::optional<std::filesystem::path> pick_folder() override { return {}; }
};

class NoOpener final : public Opener {
 public:
  Status open_url(std::string_view) override { return {}; }
};

// An application with the open windows a test gives it.
class FakeApp final : public DesktopApp {
 public:
  void open(const std::string& label, bool failing = false) {
    windows_[label] = std::make_unique<RecordingWindow>(label, log_, failing);
  }
  const std::vector<std::string>& log() const { return log_; }

  DesktopWindow* window(std::string_view label) override {
    auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : found->second.get();
  }
  void run_on_main_thread(std::function<void()> task) override { task(); }
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

 private:
  std::vector<std::string> log_;
  std::map<std::string, std::unique_ptr<RecordingWindow>> windows_;
  NoDialogs dialogs_;
  NoOpener opener_;
  SystemClock clock_;
};

using Log = std::vector<std::string>;

TEST(FocusExistingWindowTest, PrefersTheSplashWhileItIsOpen) {
  FakeApp app;
  app.open("main");
  app.open("splash");
  EXPECT_TRUE(focus_existing_window(app));
  EXPECT_EQ(app.log(), (Log{"splash:show", "splash:focus"}));
}

TEST(FocusExistingWindowTest, FallsBackToMainOnceTheSplashHasGone) {
  FakeApp app;
  app.open("main");
  EXPECT_TRUE(focus_existing_window(app));
  EXPECT_EQ(app.log(), (Log{"main:show", "main:focus"}));
}

TEST(FocusExistingWindowTest, DoesNothingWithoutEitherWindow) {
  FakeApp app;
  app.open("mainly");  // labels match whole, not by prefix
  EXPECT_FALSE(focus_existing_window(app));  // the start must then run by itself
  EXPECT_TRUE(app.log().empty());
}

TEST(FocusExistingWindowTest, AFailedShowStillFocusesAndNothingEscapes) {
  FakeApp app;
  app.open("splash", /*failing=*/true);
  focus_existing_window(app);
  EXPECT_EQ(app.log(), (Log{"splash:show", "splash:focus"}));
}

}  // namespace
}  // namespace orvane
