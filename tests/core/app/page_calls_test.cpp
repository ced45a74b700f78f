// Every page call passes the permission check before anything runs; own
// commands reach the dispatcher, granted desktop-layer queries answer here.
#include "app/page_calls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_registry.h"

#include "core/app/fake_desktop.h"
#include "core/app/standard_command_table.h"

namespace orvane {
namespace {

// One page call with its single expected reply. The answer is expected when value is set;
// otherwise error holds the expected text.
struct CallCase {
  // Used as the test's name by the instantiation's name generator.
  const char* label;
  std::string name;
  nlohmann::json args;
  // Label of the window the call claims to come from; the desktop-layer grants depend on it.
  std::string window;
  // Whether the calling page is local or remote. Remote calls are refused in every case, whatever
  // they ask for.
  PageOrigin origin;
  std::optional<nlohmann::json> value;  // expected answer, or
  std::string error;                    // expected error text
};

class PageCallsTest : public ::testing::TestWithParam<CallCase> {
 protected:
  // Members initialise in declaration order, so desktop_ and runtime_ exist before dispatcher_ is
  // built with the table and runtime_.
  PageCallsTest() : runtime_(1, 1), dispatcher_(make_table(), runtime_) {
    // The program's two windows with their titles; only the splash is shown.
    desktop_.open("main", "Orvane Bookings");
    desktop_.open("splash", "Starting Orvane Bookings");
    // Only the splash window is marked visible, so a visibility query about main answers false.
    desktop_.recording("splash").flags().visible = true;
  }

  // The table holds just auth_status, a sync command that echoes the calling window, which shows
  // that the window reaches the handler. Every other own command is absent and answers "not
  // found".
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
  // The callback counts replies and keeps the last result. Replies are checked right after
  // route_page_call returns, so every case here must answer before that return.
  route_page_call(PageCall{c.name, c.args, c.window, c.origin,
                           [&](Result<JsonAnswer> result) {
                             ++replies;
                             answer = std::move(result);
                           }},
                  desktop_, dispatcher_);
  // Exactly one reply: a dropped call and a double answer both fail here.
  ASSERT_EQ(replies, 1);
  if (c.value) {
    ASSERT_TRUE(answer->has_value()) << answer->error().text();
    EXPECT_EQ((*answer)->value(), *c.value);
  } else {
    // On an unexpected success, the assertion message shows the answer's text.
    ASSERT_FALSE(answer->has_value()) << answer->value().text();
    EXPECT_EQ(answer->error().text(), c.error);
  }
}

// Empty argument object for calls that take none.
const nlohmann::json kNoArgs = nlohmann::json::object();

// Granted desktop queries come from FakeDesktop: version, name, the caller's own title, another
// window's title chosen by "label", and visibility. An unknown desktop call is "not available", a
// known but ungranted one fails the ACL, and the ACL also refuses a granted query from the unknown
// window "other".
INSTANTIATE_TEST_SUITE_P(
    Calls, PageCallsTest,
    ::testing::Values(
        CallCase{"OwnCommandReachesTheDispatcher",
                 "auth_status", kNoArgs, "splash", PageOrigin::kLocal,
                 nlohmann::json{{"window", "splash"}}, ""},
        CallCase{"CommandOutsideTheTable",
                 "load_bookings", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command load_bookings not found"},
        CallCase{"UnknownCommand",
                 "nope", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command nope not found"},
        CallCase{"OwnCommandFromARemotePage",
                 "auth_status", kNoArgs, "main", PageOrigin::kRemote, std::nullopt,
                 "Command auth_status not allowed by ACL"},
        CallCase{"AppVersion",
                 "plugin:app|version", kNoArgs, "main", PageOrigin::kLocal, "1.0.0", ""},
        CallCase{"AppName",
                 "plugin:app|name", kNoArgs, "splash", PageOrigin::kLocal, "Orvane Bookings",
                 ""},
        CallCase{"TitleOfTheCallingWindow",
                 "plugin:window|title", kNoArgs, "splash", PageOrigin::kLocal,
                 "Starting Orvane Bookings", ""},
        CallCase{"TitleOfANamedWindow",
                 "plugin:window|title", {{"label", "main"}}, "splash", PageOrigin::kLocal,
                 "Orvane Bookings", ""},
        CallCase{"HiddenWindowIsNotVisible",
                 "plugin:window|is_visible", kNoArgs, "main", PageOrigin::kLocal, false, ""},
        CallCase{"VisibilityOfAClosedWindow",
                 "plugin:window|is_visible", {{"label", "gone"}}, "main", PageOrigin::kLocal,
                 std::nullopt, "The window is closed."},
        CallCase{"UnavailableDesktopCall",
                 "plugin:menu|new", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command plugin:menu|new is not available in this program"},
        CallCase{"UngrantedDesktopCall",
                 "plugin:window|set_title", kNoArgs, "main", PageOrigin::kLocal, std::nullopt,
                 "Command plugin:window|set_title not allowed by ACL"},
        CallCase{"DesktopCallFromAnUnknownWindow",
                 "plugin:app|version", kNoArgs, "other", PageOrigin::kLocal, std::nullopt,
                 "Command plugin:app|version not allowed by ACL"},
        CallCase{"DesktopCallFromARemotePage",
                 "plugin:app|version", kNoArgs, "main", PageOrigin::kRemote, std::nullopt,
                 "Command plugin:app|version not allowed by ACL"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The byte arguments a call names, judged against the program's own table
// before any buffer exists: each command's limit for each argument, and
// nothing for a command that takes no bytes or does not exist.
struct DeclaredCase {
  const char* label;
  std::string command;
  // Byte counts per argument name, judged before any buffer is allocated.
  std::vector<DenseBytes> named;
  PageOrigin origin;
  std::string error;  // empty: taken
};

// StandardCommandTable supplies table_, the program's own command table, so the limits tested are
// the real ones.
class DeclaredBytesTest : public testing_support::StandardCommandTable,
                          public ::testing::WithParamInterface<DeclaredCase> {};

TEST_P(DeclaredBytesTest, AreCheckedAgainstTheirCommandsOwnLimit) {
  const DeclaredCase& c = GetParam();
  // The window is always "main"; only the command, origin and named bytes vary.
  Status taken = check_declared_bytes(
      DeclaredBytes{.command = c.command, .window = "main", .origin = c.origin, .named = c.named},
      table_);
  // An empty expected error means the declaration must be taken.
  if (c.error.empty()) {
    EXPECT_TRUE(taken.has_value()) << taken.error().text();
  } else {
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().text(), c.error);
  }
}

// Shared prefixes of the size errors for the two commands that take bytes.
const std::string kPassBytes = "invalid args `bytes` for command `export_customer_pass`: ";
const std::string kReportBytes = "invalid args `bytes` for command `export_report`: ";

// A pass takes up to 5,000,000 bytes and a report up to 50,000,000. Exactly the limit, and zero,
// are taken; one byte more is refused, and the text repeats both numbers.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DeclaredBytesTest,
    ::testing::Values(
        DeclaredCase{"PassAtItsLimit",
                     "export_customer_pass", {{"bytes", 5'000'000}}, PageOrigin::kLocal, ""},
        DeclaredCase{"PassEmpty",
                     "export_customer_pass", {{"bytes", 0}}, PageOrigin::kLocal, ""},
        DeclaredCase{"PassAByteOverItsLimit",
                     "export_customer_pass", {{"bytes", 5'000'001}}, PageOrigin::kLocal,
                     kPassBytes + "the bytes named, 5000001, are more than its 5000000"},
        DeclaredCase{"PassFarOverItsLimit",
                     "export_customer_pass", {{"bytes", 201'048'576}}, PageOrigin::kLocal,
                     kPassBytes + "the bytes named, 201048576, are more than its 5000000"},
        DeclaredCase{"ReportAtItsLimit",
                     "export_report", {{"bytes", 50'000'000}}, PageOrigin::kLocal, ""},
        DeclaredCase{"ReportAByteOverItsLimit",
                     "export_report", {{"bytes", 50'000'001}}, PageOrigin::kLocal,
                     kReportBytes + "the bytes named, 50000001, are more than its 50000000"},
        DeclaredCase{"ArgumentThatTakesNoBytes",
                     "export_report", {{"filename", 10}}, PageOrigin::kLocal,
                     "invalid args `filename` for command `export_report`: the argument takes "
                     "no bytes"},
        DeclaredCase{"ArgumentTheCommandDoesNotTake",
                     "export_report", {{"file", 10}}, PageOrigin::kLocal,
                     "invalid args `file` for command `export_report`: the command takes no such "
                     "argument"},
        DeclaredCase{"ExtraArgumentBesideBytes",
                     "export_report", {{"bytes", 10}, {"extra", 0}}, PageOrigin::kLocal,
                     "invalid args `extra` for command `export_report`: the command takes no such "
                     "argument"},
        DeclaredCase{"BytesNamedTwice",
                     "export_report", {{"bytes", 10}, {"bytes", 0}}, PageOrigin::kLocal,
                     kReportBytes + "it is named twice"},
        DeclaredCase{"CommandThatTakesNoBytes",
                     "save_bookings", {{"data", 10}}, PageOrigin::kLocal,
                     "invalid args `data` for command `save_bookings`: the argument takes no "
                     "bytes"},
        DeclaredCase{"UnknownCommand",
                     "no_such_command", {{"bytes", 10}}, PageOrigin::kLocal,
                     "Command no_such_command not found"},
        DeclaredCase{"DesktopCall",
                     "plugin:app|version", {{"bytes", 10}}, PageOrigin::kLocal,
                     "Command plugin:app|version not found"},
        DeclaredCase{"FromARemotePage",
                     "export_report", {{"bytes", 10}}, PageOrigin::kRemote,
                     "Command export_report not allowed by ACL"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace orvane
