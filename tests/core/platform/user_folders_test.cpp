// The data folder follows XDG_DATA_HOME, then HOME, exactly as the program
// and the headless host both resolve it.
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orvane {
namespace {

// One environment to apply before resolving; std::nullopt in xdg_data_home or home means the
// variable is removed, not set empty.
struct FolderCase {
  const char* name;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> expected_app_folder;  // nothing: an error
};

// Unsetting rather than setting "" keeps HomeFallback (XDG unset) distinct from EmptyXdgIgnored
// (XDG empty); overwrite flag 1 replaces any value left by the previous case.
void set_or_unset(const char* variable, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(variable, value->c_str(), 1);
  } else {
    ::unsetenv(variable);
  }
}

class UserFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UserFoldersTest, ResolvesTheApplicationFolder) {
  const FolderCase& c = GetParam();
  set_or_unset("XDG_DATA_HOME", c.xdg_data_home);
  set_or_unset("HOME", c.home);

  // Both folders are resolved from the same environment, so an error case must fail for both and a
  // success must put webview directly under the app folder.
  Result<std::filesystem::path> app = app_folder();
  Result<std::filesystem::path> webview = webview_data_folder();

  if (!c.expected_app_folder) {
    EXPECT_FALSE(app.has_value());
    EXPECT_FALSE(webview.has_value());
    return;
  }
  // ASSERT stops before the dereference on the next line when there is no value, and prints the
  // error text.
  ASSERT_TRUE(app.has_value()) << app.error().text();
  EXPECT_EQ(app->string(), *c.expected_app_folder);
  ASSERT_TRUE(webview.has_value()) << webview.error().text();
  EXPECT_EQ(webview->string(), *c.expected_app_folder + "/webview");
}

// Relative values count as unset: XDG "data" falls back to HOME, while a relative HOME with no XDG
// leaves no usable base and so is an error.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserFoldersTest,
    ::testing::Values(
        FolderCase{"XdgWins", "/x/data", "/home/o", "/x/data/com.orvane.studio"},
        FolderCase{"HomeFallback", std::nullopt, "/home/o",
                   "/home/o/.local/share/com.orvane.studio"},
        FolderCase{"EmptyXdgIgnored", "", "/home/o", "/home/o/.local/share/com.orvane.studio"},
        FolderCase{"RelativeXdgIgnored", "data", "/home/o",
                   "/home/o/.local/share/com.orvane.studio"},
        FolderCase{"NeitherSet", std::nullopt, std::nullopt, std::nullopt},
        FolderCase{"RelativeHomeOnly", std::nullopt, "home", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvane
