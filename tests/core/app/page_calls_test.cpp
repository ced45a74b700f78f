// Every page call passes the permission check before anything runs; own
// commands reach the dispatcher, granted desktop-layer queries answer here.
#include "app/page_calls.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace orvane {
namespace {

class RecordedWindow final : public DesktopWindow {
 public:
  explicit RecordedWindow(std::string label, std::string title)
      : label_(std::move(label)), title_(std::move(title)) {}
  std::string_view label() const override { return label_; }
  std::string title() const override { return title_; }
  Status show() override { return {}; }
  Status hide() override { return {}; }
  Status set_focus() override { return {}; }
  Status close() override { return {}; }
  Status minimize() override { return {}; }
  Status maximize() override { return {}; }
  Status unmaximize() override { return {}; }
  Status set_decorations(bool) override { return {}; }
  Status start_dragging() override { return {}; }
  Result<bool> is_visible() const override { return label_ == "splash"; }
  Result<bool> is_maximized() const override { return false; }
  Result<bool> is_minimized() const override { return false; }
  Result<bool> is_focused() const override { return true; }

 private:
  std::string label_;
  std::string title_;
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

class FakeApp final : public DesktopApp {
 public:
  DesktopWindow* window(std::string_view label) override {
    auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : &found->second;
  }
  void run_on_main_thread(std::function<void()> task) override { task(); }
  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  const Clock& clock() const override { return clock_; }

 private:
  std::map<std::string, RecordedWindow> windows_{
      {"main", RecordedWindow("main", "Orvane Bookings")},
      {"splash", RecordedWindow("splash", "Starting Orvane Bookings")}};
  NoDialogs dialogs_;
  NoOpener opener_;
  SystemClock clock_;
};

struct CallCase {
  std::string name;
  nlohmann::json args;
  std::string window;
  PageOrigin origin;
  std::optional<nlohmann::json> value;  // expected answer, or
  std::string error;                    // expected error text
};

class PageCallsTest : public ::testing::TestWithParam<CallCase> {
 protected:
  PageCallsTest() : runtime_(1, 1), dispatcher_(make_table(), runtime_) {}

  static CommandTable make_table() {
    CommandTable table = CommandTable::standard();
    EXPECT_TRUE(table.bind("auth_status", [](const CommandCall& call) -> Result<nlohmann::json> {
      return nlohmann::json{{"window", call.window}};
    }));
    return table;
  }

  FakeApp app_;
  Runtime runtime_;
  Dispatcher dispatcher_;
};

TEST_P(PageCallsTest, AnswersOnce) {
  const CallCase& c = GetParam();
  int replies = 0;
  std::optional<Result<nlohmann::json>> answer;
  route_page_call(PageCall{c.name, c.args, c.window, c.origin,
                           [&](Result<nlohmann::json> result) {
                             ++replies;
                             answer = std::move(result);
                           }},
                  app_, dispatcher_);
  ASSERT_EQ(replies, 1);
  if (c.value) {
    ASSERT_TRUE(answer->has_value()) << answer->error();
    EXPECT_EQ(**answer, *c.value);
  } else {
    ASSERT_FALSE(answer->has_value()) << answer->value();
    EXPECT_EQ(answer->error(), c.error);
  }
}

const nlohmann::json kNoArgs = nlohmann::json::object();

INSTANTIATE_TEST_SUITE_P(
    Calls, PageCallsTest,
    ::testing::Values(
        CallCase{"auth_status", kNoArgs, "splash", PageOrigin::kLocal,
                 nlohmann::json{{"window", "splash"}}, ""},
        CallCase{"load_bookings", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command load_bookings not found"},
        CallCase{"nope", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command nope not found"},
        CallCase{"auth_status", kNoArgs, "main", PageOrigin::kRemote, std::nullopt,
                 "Command auth_status not allowed by ACL"},
        CallCase{"plugin:app|version", kNoArgs, "main", PageOrigin::kLocal, "1.0.0", ""},
        CallCase{"plugin:app|name", kNoArgs, "splash", PageOrigin::kLocal, "Orvane Bookings",
                 ""},
        CallCase{"plugin:window|title", kNoArgs, "splash", PageOrigin::kLocal,
                 "Starting Orvane Bookings", ""},
        CallCase{"plugin:window|title", {{"label", "main"}}, "splash", PageOrigin::kLocal,
                 "Orvane Bookings", ""},
        CallCase{"plugin:window|is_visible", kNoArgs, "main", PageOrigin::kLocal, false, ""},
        CallCase{"plugin:window|is_visible", {{"label", "gone"}}, "main", PageOrigin::kLocal,
                 std::nullopt, "The window is closed."},
        CallCase{"plugin:menu|new", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command plugin:menu|new is not available in this program"},
        CallCase{"plugin:window|set_title", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command plugin:window|set_title not allowed by ACL"},
        CallCase{"plugin:app|version", kNoArgs, "other", PageOrigin::kLocal, std::nullopt,
                 "Command plugin:app|version not allowed by ACL"},
        CallCase{"plugin:app|version", kNoArgs, "main", PageOrigin::kRemote, std::nullopt,
                 "Command plugin:app|version not allowed by ACL"}));

}  // namespace
}  // namespace orvane
