/*
 * check_page_call decides each call from the command name, the window label and the page origin. A
 * remote page is refused for everything. A local page's call with the framework prefix passes only
 * when the key exactly matches a granted row for that window. Every other local call is routed to
 * the own-command dispatcher. The parameter suites cover each of these branches, and the table
 * tests check the grant table's shape and walk every granted key through the check.
 */
#include "config/page_permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace orvane {
namespace {

// A refusal's text repeats the command exactly as it was given, including a trailing space or odd
// case.
std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

struct CallCase {
  std::string_view command;
  std::string_view window;
  PageOrigin origin;
  // The route when the call passes; nullopt when it is refused.
  std::optional<PageCallRoute> route;
};

void PrintTo(const CallCase& call, std::ostream* out) {
  *out << call.command << " from "
       << (call.origin == PageOrigin::kLocal ? "local" : "remote") << " \""
       << call.window << '"';
}

class PageCallTest : public testing::TestWithParam<CallCase> {};

TEST_P(PageCallTest, RoutesOrRefusesWithTheAclText) {
  const CallCase& call = GetParam();
  // The result holds a route on success or an error on refusal, and never both.
  const auto decision = check_page_call(call.command, call.window, call.origin);
  if (call.route) {
    ASSERT_TRUE(decision.has_value()) << decision.error().text();
    EXPECT_EQ(*decision, *call.route);
  } else {
    ASSERT_FALSE(decision.has_value());
    EXPECT_EQ(decision.error().text(), not_allowed(call.command));
  }
}

// Short names that keep the case tables to one line per call.
constexpr PageOrigin kLocal = PageOrigin::kLocal;
constexpr PageOrigin kRemote = PageOrigin::kRemote;
constexpr auto kOwn = PageCallRoute::kOwnCommand;
constexpr auto kFramework = PageCallRoute::kFrameworkCommand;

// Framework calls pass only for exact keys in the grant table, and from either window.
INSTANTIATE_TEST_SUITE_P(
    PageCallGranted, PageCallTest,
    testing::Values(CallCase{"plugin:window|title", "main", kLocal, kFramework},
                    CallCase{"plugin:window|title", "splash", kLocal, kFramework},
                    CallCase{"plugin:app|framework_version", "main", kLocal,
                             kFramework},
                    CallCase{"plugin:resources|close", "splash", kLocal,
                             kFramework}));

// Window changes, dialogs, the opener and the updater go through own
// commands only.
INSTANTIATE_TEST_SUITE_P(
    PageCallNotGranted, PageCallTest,
    testing::Values(
        CallCase{"plugin:window|set_title", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|set_title", "splash", kLocal, std::nullopt},
        CallCase{"plugin:window|start_dragging", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|start_dragging", "splash", kLocal, std::nullopt},
        CallCase{"plugin:window|set_size", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|show", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|hide", "splash", kLocal, std::nullopt},
        CallCase{"plugin:window|close", "splash", kLocal, std::nullopt},
        CallCase{"plugin:window|minimize", "main", kLocal, std::nullopt},
        CallCase{"plugin:dialog|open", "main", kLocal, std::nullopt},
        CallCase{"plugin:dialog|save", "main", kLocal, std::nullopt},
        CallCase{"plugin:opener|open_url", "main", kLocal, std::nullopt},
        CallCase{"plugin:updater|check", "main", kLocal, std::nullopt},
        CallCase{"plugin:updater|download_and_install", "splash", kLocal,
                 std::nullopt}));

// Keys and labels are compared as whole, exact texts.
INSTANTIATE_TEST_SUITE_P(
    PageCallExactMatch, PageCallTest,
    testing::Values(
        CallCase{"plugin:window|title", "main2", kLocal, std::nullopt},
        CallCase{"plugin:window|title", "other", kLocal, std::nullopt},
        CallCase{"plugin:window|title", "Main", kLocal, std::nullopt},
        CallCase{"plugin:window|title", "", kLocal, std::nullopt},
        CallCase{"plugin:window|title ", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|TITLE", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|title|x", "main", kLocal, std::nullopt},
        CallCase{"plugin:window|", "main", kLocal, std::nullopt},
        CallCase{"plugin:", "main", kLocal, std::nullopt},
        CallCase{"plugin:title", "main", kLocal, std::nullopt}));

// A remote page gets nothing, own commands included.
INSTANTIATE_TEST_SUITE_P(
    PageCallRemotePage, PageCallTest,
    testing::Values(
        CallCase{"plugin:window|title", "main", kRemote, std::nullopt},
        CallCase{"plugin:window|title", "splash", kRemote, std::nullopt},
        CallCase{"load_bookings", "main", kRemote, std::nullopt},
        CallCase{"splash_enter", "splash", kRemote, std::nullopt},
        CallCase{"no_such_command", "main", kRemote, std::nullopt}));

// Own commands from local pages reach the dispatcher unchecked; it decides
// whether it knows the name and whether the command serves that window.
INSTANTIATE_TEST_SUITE_P(
    PageCallOwnCommand, PageCallTest,
    testing::Values(CallCase{"load_bookings", "main", kLocal, kOwn},
                    CallCase{"splash_enter", "splash", kLocal, kOwn},
                    CallCase{"no_such_command", "main", kLocal, kOwn},
                    CallCase{"", "main", kLocal, kOwn},
                    // Not the framework prefix, so an own (unknown) name.
                    CallCase{"Plugin:window|title", "main", kLocal, kOwn}));

// Each key must split into the prefix, a non-empty module, '|', and a non-empty command. The
// expected counts add up to 92: 8+4+5+22+8+1+12+4+28.
TEST(PagePermissions, GrantsTheCoreDefaultSetOfNineModules) {
  std::map<std::string, int> per_module;
  for (const PermissionRow& row : granted_page_commands()) {
    ASSERT_TRUE(row.key.starts_with(kFrameworkCommandPrefix)) << row.key;
    const std::string_view rest = row.key.substr(kFrameworkCommandPrefix.size());
    const std::size_t bar = rest.find('|');
    ASSERT_NE(bar, std::string_view::npos) << row.key;
    ASSERT_GT(bar, 0u) << row.key;
    ASSERT_LT(bar + 1, rest.size()) << row.key;
    ++per_module[std::string(rest.substr(0, bar))];
  }
  EXPECT_EQ(granted_page_commands().size(), 92u);
  const std::map<std::string, int> expected = {
      {"app", 8},   {"event", 4},     {"image", 5},
      {"menu", 22}, {"path", 8},      {"resources", 1},
      {"tray", 12}, {"webview", 4},   {"window", 28}};
  EXPECT_EQ(per_module, expected);
}

// Each row has one entry whose first two labels are the two windows and whose origin is local.
TEST(PagePermissions, EveryGrantIsBothWindowsLocalOnly) {
  for (const PermissionRow& row : granted_page_commands()) {
    SCOPED_TRACE(row.key);
    ASSERT_EQ(row.entries.size(), 1u);
    EXPECT_EQ(row.entries[0].window_labels[0], "main");
    EXPECT_EQ(row.entries[0].window_labels[1], "splash");
    EXPECT_EQ(row.entries[0].origin, PageOrigin::kLocal);
  }
  EXPECT_TRUE(denied_page_commands().empty());
}

// Every granted key, not only the samples above, is reachable through the
// check (the lookup depends on the table's order).
TEST(PagePermissions, EveryGrantedKeyPassesOnlyForItsWindows) {
  // For each row, the key passes from both windows when local and is refused when remote. A label
  // that only starts with a window's name is refused.
  for (const PermissionRow& row : granted_page_commands()) {
    SCOPED_TRACE(row.key);
    for (std::string_view window : {"main", "splash"}) {
      EXPECT_EQ(check_page_call(row.key, window, kLocal), kFramework);
      EXPECT_FALSE(check_page_call(row.key, window, kRemote).has_value());
    }
    EXPECT_FALSE(check_page_call(row.key, "mainx", kLocal).has_value());
  }
}

}  // namespace
}  // namespace orvane
