// Emptying a folder: links removed without being followed, a failing entry
// neither stopping the others nor passing unreported, and whether anything
// is at a path.
#include "files/folder_entries.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

// A folder to empty, with nested folders and a hidden file, beside a folder
// of other data that links point into.
class EmptyFolderTest : public testing::Test {
 protected:
  EmptyFolderTest() {
    write_file(target() / "a.json", "{}");
    write_file(target() / ".hidden", "x");
    write_file(target() / "nested" / "deeper" / "b.json", "{}");
    write_file(outside() / "keep.txt", "outside");
  }

  fs::path target() const { return root_.path() / "target"; }
  fs::path outside() const { return root_.path() / "outside"; }

  TempFolder root_;
};

TEST_F(EmptyFolderTest, RemovesEveryEntryAndKeepsTheFolder) {
  EXPECT_TRUE(empty_folder(target()));
  EXPECT_TRUE(fs::is_directory(target()));
  EXPECT_EQ(tree_of(target()), Tree{});
}

TEST_F(EmptyFolderTest, RemovesLinksWithoutFollowingThem) {
  fs::create_symlink(outside(), target() / "folder-link");
  fs::create_symlink(outside() / "keep.txt", target() / "file-link");
  fs::create_symlink(outside(), target() / "nested" / "nested-link");
  fs::create_symlink(outside() / "missing", target() / "dangling-link");

  EXPECT_TRUE(empty_folder(target()));

  EXPECT_EQ(tree_of(target()), Tree{});
  EXPECT_EQ(tree_of(outside()), (Tree{{"keep.txt", "outside"}}));
}

TEST_F(EmptyFolderTest, DoesNotEnterAFolderThatIsALink) {
  const fs::path link = root_.path() / "link";
  fs::create_symlink(outside(), link);

  EXPECT_FALSE(empty_folder(link));

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(tree_of(outside()), (Tree{{"keep.txt", "outside"}}));
}

TEST_F(EmptyFolderTest, AMissingFolderLeavesNothingBehind) {
  EXPECT_TRUE(empty_folder(root_.path() / "missing"));
}

TEST_F(EmptyFolderTest, TriesEveryEntryAfterAFailure) {
  std::set<std::string> tried;
  auto remover = [&tried](int folder_fd, const std::string& name) -> Status {
    tried.insert(name);
    if (name == "nested") return fail("Device or resource busy");
    return remove_entry_without_following(folder_fd, name);
  };

  EXPECT_FALSE(empty_folder(target(), remover));

  EXPECT_EQ(tried, (std::set<std::string>{".hidden", "a.json", "nested"}));
  EXPECT_EQ(tree_of(target()), (Tree{{"nested", "<folder>"},
                                     {"nested/deeper", "<folder>"},
                                     {"nested/deeper/b.json", "{}"}}));
}

TEST(EntryExistsTest, FollowsLinksAndCountsWhatCannotBeLookedAtAsMissing) {
  TempFolder root;
  write_file(root.path() / "file", "x");
  fs::create_directory(root.path() / "folder");
  fs::create_symlink(root.path() / "folder", root.path() / "link");
  fs::create_symlink(root.path() / "missing", root.path() / "dangling");

  EXPECT_TRUE(entry_exists(root.path() / "file"));
  EXPECT_TRUE(entry_exists(root.path() / "folder"));
  EXPECT_TRUE(entry_exists(root.path() / "link"));
  EXPECT_FALSE(entry_exists(root.path() / "dangling"));
  EXPECT_FALSE(entry_exists(root.path() / "missing"));
  EXPECT_FALSE(entry_exists(root.path() / "file" / "below-a-file"));
}

}  // namespace
}  // namespace orvane
