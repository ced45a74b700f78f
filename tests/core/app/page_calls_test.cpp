// Every page call passes the permission check before anything runs; own
// commands reach the dispatcher, granted desktop-layer queries answer here.
#include "app/page_calls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/app/fake_desktop.h"

namespace orvane {
namespace {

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
  PageCallsTest() : runtime_(1, 1), dispatcher_(make_table(), runtime_) {
    // The program's two windows with their titles; only the splash is shown.
    desktop_.open("main", "Orvane Bookings");
    desktop_.open("splash", "Starting Orvane Bookings");
    desktop_.recording("splash").flags().visible = true;
  }

  static CommandTable make_table() {
    return CommandTable::of({{{"auth_status", CommandKind::sync, {}},
                              CommandHandler([](const CommandCall& call) -> Result<nlohmann::json> {
                                return nlohmann::json{{"window", call.window}};
                              })}})
        .value();
  }

  testing_support::FakeDesktop desktop_;
  Runtime runtime_;
  Dispatcher dispatcher_;
};

TEST_P(PageCallsTest, AnswersOnce) {
  const CallCase& c = GetParam();
  int replies = 0;
  std::optional<Result<JsonAnswer>> answer;
  route_page_call(PageCall{c.name, c.args, c.window, c.origin,
                           [&](Result<JsonAnswer> result) {
                             ++replies;
                             answer = std::move(result);
                           }},
                  desktop_, dispatcher_);
  ASSERT_EQ(replies, 1);
  if (c.value) {
    ASSERT_TRUE(answer->has_value()) << answer->error();
    EXPECT_EQ((*answer)->value(), *c.value);
  } else {
    ASSERT_FALSE(answer->has_value()) << answer->value().text();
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
