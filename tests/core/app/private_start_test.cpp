// A first start, a sign-up and a save under a umask that takes the owner's
// search bit from new folders (0177). For an ordinary user a folder left to
// that umask holds nothing, so the start fails; root enters it anyway, so
// the modes themselves are what this test reads: every folder the program
// made is 0700 and every file it stored 0600.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/dispatcher.h"
#include "app/runtime.h"
#include "app/setup.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"
#include "core/storage/booking_documents.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::TempFolder;

// The umask for the life of the scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// Each entry below `root` (a link not followed) with its type and mode, as
// "folder 700" or "file 600", by its path below `root`.
std::map<std::string, std::string> modes_below(const fs::path& root) {
  std::map<std::string, std::string> modes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    const char* type = S_ISDIR(info.st_mode) ? "folder " : S_ISREG(info.st_mode) ? "file " : "other ";
    std::ostringstream mode;
    mode << type << std::oct << (info.st_mode & 07777);
    modes[fs::relative(entry.path(), root).string()] = mode.str();
  }
  return modes;
}

TEST(StartUnderUmask0177, EveryFolderMadeIsOwnerOnlyAndTheOwnerCanSignUpAndSave) {
  TempFolder root;
  // Nothing of the user's data folder exists yet: the start makes it all.
  const fs::path home = root.path() / "home";
  const ScopedUmask private_umask(0177);

  Result<std::unique_ptr<Workspace>> workspace =
      setup_workspace(home / ".local" / "share", {}, standard_migration_checks());
  ASSERT_TRUE(workspace.has_value()) << workspace.error().text();
  testing_support::ClockOnlyDesktop desktop;
  AppState state{desktop, testing_support::refusing_portal()};
  state.workspace = std::move(*workspace);
  Runtime runtime{2, 2};
  Dispatcher dispatcher{testing_support::table_of({account_commands(state), booking_commands(state)}),
                        runtime};
  auto call = [&](const std::string& name, json args) {
    const Result<json> answer = testing_support::answer_of(dispatcher, name, std::move(args)).result;
    return answer ? answer->dump() : "error: " + answer.error().text();
  };

  const json details = {{"ownerName", "Ada Lovelace"}, {"business", "Studio A"}, {"category", "Hair"},
                        {"phone", ""}};
  EXPECT_EQ(call("auth_register",
                 {{"email", "ada@example.com"}, {"password", "ada password"}, {"details", details}}),
            "null");
  EXPECT_EQ(call("auth_login", {{"email", "ada@example.com"}, {"password", "ada password"}}), "null");
  EXPECT_EQ(call("save_bookings", {{"data", testing_support::valid_document()}}), "null");

  const std::map<std::string, std::string> modes = modes_below(root.path());
  for (const auto& [path, mode] : modes) {
    EXPECT_TRUE(mode == "folder 700" || mode == "file 600") << path << ": " << mode;
  }
  // What the start, the sign-up and the save each made is among them.
  const std::string data = "home/.local/share/com.orvane.studio/workspace";
  for (const std::string& folder : {std::string("home"), data, data + "/businesses", data + "/backups"}) {
    EXPECT_EQ(modes.count(folder), 1u) << folder;
  }
}

}  // namespace
}  // namespace orvane
