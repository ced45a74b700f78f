// Reset of application data: what goes, what stays, when it refuses, and that
// an entry it cannot delete neither stops it nor passes unreported.
#include "app/reset_command.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/installation_id.h"
#include "core/app/command_harness.h"
#include "core/app/folder_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

// Each test builds the fixture's tree, calls reset_app_data with the fixture's Workspace, the two
// legacy folders and an entry remover, then reads back the files, the folder the session points
// at, the stored installation id and the portal lock. A remover that fails on purpose shows how
// far the reset gets past a failure. The last two tests reach the same reset through the handler
// that reset_commands binds to an AppState. kOldId is written both to the id file and into the
// Workspace, so a renewed id shows as different from it.
constexpr const char* kOldId = "old-installation-id";

// A root folder with a base folder, its data folder full of a signed-in
// owner's data, two legacy folders and a folder outside all of them.
class ResetTest : public testing::Test {
 protected:
  ResetTest() : workspace_(base() / "workspace", kOldId) {
    // The id file holds kOldId as JSON, so stored_id() taken before a reset differs from any text
    // the reset writes in its place.
    write_file(base() / kInstallationIdFileName, std::string(R"({"id": ")") + kOldId + "\"}");
    write_file(data() / "owner.json", "{}");
    write_file(data() / "logins.json", "[]");
    write_file(data() / "businesses" / "ana" / "bookings.db", "db");
    write_file(data() / "businesses" / "ana" / "backups" / "b1.json", "{}");
    write_file(data() / ".hidden", "x");
    write_file(outside() / "keep.txt", "outside");
    for (const fs::path& folder : legacy_folders()) {
      // Of these names only notes.txt is expected to survive a reset; the other three are the
      // legacy data files it deletes.
      for (const char* name : {"owner.json", "registration.json", "bookings.json", "notes.txt"}) {
        write_file(folder / name, name);
      }
    }
    // Pointing the session into a business folder lets a test tell a session the reset left alone
    // from one it moved back to data().
    sign_in_to(data() / "businesses" / "ana");
  }

  fs::path base() const { return root_.path() / "base"; }
  fs::path data() const { return base() / "workspace"; }
  fs::path outside() const { return root_.path() / "outside"; }
  std::vector<fs::path> legacy_folders() const {
    return {root_.path() / "appdata" / "Orvane Bookings",
            root_.path() / "appdata" / "orvane-bookings"};
  }

  // Fails the test instead of returning when the lock is refused; the change goes through the
  // guard to the Workspace's session state.
  void sign_in_to(const fs::path& folder) {
    Result<SessionGuard> session = lock_state(workspace_);
    ASSERT_TRUE(session.has_value());
    (*session)->workspace_dir = folder;
  }
  // Answers an empty path when the lock is refused, so a poisoned lock shows up as a mismatch
  // rather than a crash.
  fs::path open_folder() {
    Result<SessionGuard> session = lock_state(workspace_);
    return session ? (*session)->workspace_dir : fs::path();
  }
  std::string stored_id() const { return read_file(base() / kInstallationIdFileName); }

  // Defaults to the real remover; a test passes its own to make chosen entries fail.
  Status reset(const EntryRemover& remover = remove_entry_without_following) {
    return reset_app_data(workspace_, legacy_folders(), remover);
  }

  void expect_legacy_data_files_gone() const {
    for (const fs::path& folder : legacy_folders()) {
      EXPECT_EQ(tree_of(folder), (Tree{{"notes.txt", "notes.txt"}})) << folder;
    }
  }

  TempFolder root_;
  Workspace workspace_;
};

TEST_F(ResetTest, ReturnsToAFirstStart) {
  const std::string id_before = stored_id();

  ASSERT_TRUE(reset().has_value());

  EXPECT_TRUE(fs::is_directory(data()));
  EXPECT_EQ(tree_of(data()), Tree{});
  expect_legacy_data_files_gone();
  EXPECT_EQ(tree_of(outside()), (Tree{{"keep.txt", "outside"}}));
  // A successful reset points the session back at the data folder itself.
  EXPECT_EQ(open_folder(), data());
  EXPECT_NE(stored_id(), id_before);
  Result<std::string> new_id = obtain_installation_id(base());
  ASSERT_TRUE(new_id.has_value());
  EXPECT_NE(*new_id, kOldId);
  // The file already holds a new id, yet the Workspace in memory keeps the old one.
  EXPECT_EQ(workspace_.installation_id, kOldId) << "kept until the next start";
  EXPECT_FALSE(workspace_.portal_sync.held());
}

TEST_F(ResetTest, DoesNotEnterADataFolderThatIsALink) {
  // The data folder itself replaced by a link to a folder of other data.
  fs::rename(data(), root_.path() / "moved");
  // data() now names a link to outside(); keep.txt must survive, since the reset does not follow
  // the link.
  fs::create_symlink(outside(), data());

  Status done = reset();

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(), kResetIncompleteText);
  EXPECT_EQ(tree_of(outside()), (Tree{{"keep.txt", "outside"}}));
  // The link stays, yet the legacy files still go and the session is still moved, so a refused
  // data folder does not stop the other steps.
  EXPECT_TRUE(fs::is_symlink(data()));
  expect_legacy_data_files_gone();
  EXPECT_EQ(open_folder(), data());
}

TEST_F(ResetTest, IsRefusedWhileThePortalSyncRunsAndDeletesNothing) {
  const Tree root_before = tree_of(root_.path());
  // Holding the portal lock stands for a running sync; the reset must refuse before deleting
  // anything.
  auto syncing = workspace_.portal_sync.try_lock();
  ASSERT_TRUE(syncing.has_value());

  Status done = reset();

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(), kResetWhileSyncingText);
  EXPECT_EQ(tree_of(root_.path()), root_before);
  // The session still points into the business folder, so it was not moved either.
  EXPECT_EQ(open_folder(), data() / "businesses" / "ana");
}

TEST_F(ResetTest, IsRefusedWithAPoisonedSessionLockAndReleasesThePortalLock) {
  const Tree root_before = tree_of(root_.path());
  // A guard destroyed while this exception unwinds poisons the session lock, as the session lock
  // tests show.
  try {
    Result<SessionGuard> session = lock_state(workspace_);
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }

  Status done = reset();

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(), kWorkspaceBusyText);
  EXPECT_EQ(tree_of(root_.path()), root_before);
  // The refusal must not leave the portal lock held.
  EXPECT_FALSE(workspace_.portal_sync.held());
}

TEST_F(ResetTest, TriesEveryEntryAndReportsOneItCouldNotDelete) {
  write_file(data() / "a-first.json", "{}");
  write_file(data() / "z-last.json", "{}");
  std::set<std::string> tried;
  // The remover gets a folder descriptor and an entry name. Failing on businesses leaves that
  // whole subtree in place, while a-first.json and z-last.json, which sort on either side of it,
  // show that names before and after the failure are still tried.
  auto remover = [&tried](int folder_fd, const std::string& name) -> Status {
    tried.insert(name);
    if (name == "businesses") return fail("Device or resource busy");
    return remove_entry_without_following(folder_fd, name);
  };
  const std::string id_before = stored_id();

  Status done = reset(remover);

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(), kResetIncompleteText);
  // Only the top-level names of the data folder reach the remover here; nothing inside businesses
  // is tried on its own.
  EXPECT_EQ(tried, (std::set<std::string>{".hidden", "a-first.json", "businesses", "logins.json",
                                          "owner.json", "z-last.json"}));
  EXPECT_EQ(tree_of(data()), (Tree{{"businesses", "<folder>"},
                                   {"businesses/ana", "<folder>"},
                                   {"businesses/ana/backups", "<folder>"},
                                   {"businesses/ana/backups/b1.json", "{}"},
                                   {"businesses/ana/bookings.db", "db"}}));
  expect_legacy_data_files_gone();
  // A partial failure still renews the id and moves the session.
  EXPECT_NE(stored_id(), id_before);
  EXPECT_EQ(open_folder(), data());
}

TEST_F(ResetTest, ALegacyFileThatCannotBeDeletedIsReported) {
  // A folder where a legacy data file should be cannot be unlinked.
  fs::remove(legacy_folders()[1] / "bookings.json");
  // A folder under a data file's name cannot be unlinked, so this one deletion fails.
  fs::create_directories(legacy_folders()[1] / "bookings.json");

  Status done = reset();

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(), kResetIncompleteText);
  // The data folder and the other legacy folder are still cleared despite that failure.
  EXPECT_EQ(tree_of(data()), Tree{});
  EXPECT_EQ(tree_of(legacy_folders()[0]), (Tree{{"notes.txt", "notes.txt"}}));
}

TEST_F(ResetTest, WithoutADataFolderStillSignsOutAndRenewsTheId) {
  fs::remove_all(data());
  const std::string id_before = stored_id();

  ASSERT_TRUE(reset().has_value());

  // A missing data folder is not recreated by the reset.
  EXPECT_FALSE(fs::exists(data()));
  EXPECT_NE(stored_id(), id_before);
  EXPECT_EQ(open_folder(), data());
  expect_legacy_data_files_gone();
}

TEST_F(ResetTest, MissingLegacyFoldersAreSkipped) {
  fs::remove_all(root_.path() / "appdata");

  ASSERT_TRUE(reset().has_value());

  EXPECT_EQ(tree_of(data()), Tree{});
  // Missing legacy folders are not created either.
  EXPECT_FALSE(fs::exists(root_.path() / "appdata"));
}

// ---------------------------------------------------------------------------
// The bound command

Result<nlohmann::json> call_reset(AppState& state) {
  const std::vector<CommandRow> rows = reset_commands(state);
  // The first row's handler is called with empty arguments, and its answer is unwrapped by
  // value_of.
  return testing_support::value_of(
      std::get<CommandHandler>(rows.at(0).handler)(CommandCall{CommandArgs(), "main"}));
}

TEST(ResetCommandTest, AnswersNullAndUsesTheLegacyFoldersOfTheEnvironment) {
  TempFolder root;
  const fs::path legacy = root.path() / "appdata" / "Orvane Bookings";
  write_file(legacy / "owner.json", "{}");
  write_file(legacy / "notes.txt", "kept");
  write_file(root.path() / "base" / "workspace" / "bookings.json", "{}");
  // The legacy folders come from APPDATA here, so the command deletes owner.json from the legacy
  // folder beneath it but keeps notes.txt.
  ScopedEnv appdata("APPDATA", (root.path() / "appdata").string());
  testing_support::ClockOnlyDesktop app;
  AppState state(app);
  state.workspace = std::make_unique<Workspace>(root.path() / "base" / "workspace", kOldId);

  Result<nlohmann::json> answer = call_reset(state);

  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(tree_of(root.path() / "base" / "workspace"), Tree{});
  EXPECT_EQ(tree_of(legacy), (Tree{{"notes.txt", "kept"}}));
}

TEST(ResetCommandTest, AnswersTheRefusalAsItsErrorText) {
  TempFolder root;
  testing_support::ClockOnlyDesktop app;
  AppState state(app);
  state.workspace = std::make_unique<Workspace>(root.path() / "workspace", kOldId);
  // The lock stays held for the whole call, so the command refuses with the same text
  // reset_app_data gives.
  auto syncing = state.workspace->portal_sync.try_lock();

  Result<nlohmann::json> answer = call_reset(state);

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), kResetWhileSyncingText);
}

}  // namespace
}  // namespace orvane
