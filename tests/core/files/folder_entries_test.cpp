// Emptying a folder: links removed without being followed, a failing entry
// neither stopping the others nor passing unreported, and whether anything
// is at a path. Removing the leftovers of interrupted writes: only entries
// named as our writers name them, never through a link.
#include "files/folder_entries.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "files/private_folders.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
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

// A data folder after interrupted writes: a temporary file, a staged folder
// (with a link inside that points out), names that only look like ours,
// links with our names, and the files that must stay.
class TempLeftoversTest : public testing::Test {
 protected:
  TempLeftoversTest() {
    write_file(folder() / "bookings.json", "{}");
    write_file(folder() / ".tmpAb3dE9", "half a document");
    write_file(folder() / ".tmpZZ0000" / "owner.json", "{}");
    fs::create_symlink(outside(), folder() / ".tmpZZ0000" / "outside-link");
    for (const char* name : kLookAlikes) write_file(folder() / name, "not ours");
    write_file(outside() / ".tmpOut001", "outside");
    fs::create_symlink(outside() / ".tmpOut001", folder() / ".tmpLink01");
    fs::create_symlink(outside(), folder() / ".tmpLink02");
  }

  static constexpr std::array kLookAlikes = {
      ".tmpABCDE", ".tmpABCDEFG", ".tmp-ABCDE", ".tmpAB_DEF", ".TMPABCDEF",
      "tmpABCDEFG", "bookings.json.tmpABCDEF", ".tmpABCD\xc3\xa9"};

  fs::path folder() const { return root_.path() / "workspace"; }
  fs::path outside() const { return root_.path() / "outside"; }

  // The folder's own entries by name, as tree_of shows them (which resolves
  // a link's name through the link).
  Tree entries() const {
    Tree tree;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_symlink()) {
        tree[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
      } else {
        tree[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
      }
    }
    return tree;
  }

  Tree expected_after() const {
    Tree tree{{"bookings.json", "{}"},
              {".tmpLink01", "<link to " + (outside() / ".tmpOut001").string() + ">"},
              {".tmpLink02", "<link to " + outside().string() + ">"}};
    for (const char* name : kLookAlikes) tree[name] = "not ours";
    return tree;
  }

  TempFolder root_;
};

TEST_F(TempLeftoversTest, RemovesOnlyOurTemporaryEntriesAndNothingThroughALink) {
  EXPECT_TRUE(remove_temp_leftovers(folder()));

  EXPECT_EQ(entries(), expected_after());
  EXPECT_EQ(tree_of(outside()), (Tree{{".tmpOut001", "outside"}}));
}

TEST_F(TempLeftoversTest, DoesNotEnterAFolderThatIsALink) {
  const fs::path link = root_.path() / "linked-workspace";
  fs::create_symlink(folder(), link);

  EXPECT_FALSE(remove_temp_leftovers(link));

  EXPECT_EQ(read_file(folder() / ".tmpAb3dE9"), "half a document");
}

TEST_F(TempLeftoversTest, ALeftoverThatCannotBeRemovedStaysAndTheOthersGo) {
  auto remover = [](int folder_fd, const std::string& name) -> Status {
    if (name == ".tmpAb3dE9") return fail("Operation not permitted");
    return remove_entry_without_following(folder_fd, name);
  };

  EXPECT_FALSE(remove_temp_leftovers(folder(), remover));

  Tree expected = expected_after();
  expected[".tmpAb3dE9"] = "half a document";
  EXPECT_EQ(entries(), expected);
}

TEST_F(TempLeftoversTest, AMissingFolderHasNoLeftovers) {
  EXPECT_TRUE(remove_temp_leftovers(root_.path() / "missing"));
}

TEST(TempNameTest, EveryNameOurWritersMakeIsRecognised) {
  for (int i = 0; i < 200; ++i) {
    const std::optional<std::string> name = random_temp_name();
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(is_temp_name(*name)) << *name;
  }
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
