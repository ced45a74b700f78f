// Emptying a folder: links removed without being followed, a failing entry
// neither stopping the others nor passing unreported, and whether anything
// is at a path. Removing the leftovers of interrupted writes: only entries
// named as our writers name them (folders only where folders are staged),
// never through a link, and from each folder of a folder one level deep;
// and the stale leftovers of one kind of writer, by the age of each.
#include "files/folder_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "core/files/file_times.h"
#include "files/json_file.h"
#include "files/path_text.h"
#include "files/private_folders.h"
#include "support/ordinary_user_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::set_written;
using testing_support::TempFolder;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

// A folder to empty, with nested folders and a hidden file, beside a folder
// of other data that links point into.
class EmptyFolderTest : public testing::Test {
 protected:
  // target holds a plain file, a hidden file and two levels of folders. outside holds the one file
  // that links will point at, so any link that was followed would show up as a change there.
  EmptyFolderTest() {
    write_file(target() / "a.json", "{}");
    write_file(target() / ".hidden", "x");
    write_file(target() / "nested" / "deeper" / "b.json", "{}");
    write_file(outside() / "keep.txt", "outside");
  }

  // Both folders sit under a root that is new for each test.
  fs::path target() const { return root_.path() / "target"; }
  fs::path outside() const { return root_.path() / "outside"; }

  TempFolder root_;
};

TEST_F(EmptyFolderTest, RemovesEveryEntryAndKeepsTheFolder) {
  // Success answers true and the folder itself stays, so only its entries go, the hidden file
  // among them.
  EXPECT_TRUE(empty_folder(target()));
  EXPECT_TRUE(fs::is_directory(target()));
  EXPECT_EQ(tree_of(target()), Tree{});
}

TEST_F(EmptyFolderTest, RemovesLinksWithoutFollowingThem) {
  // Links to a folder, to a file, from inside a nested folder, and one that dangles: each must go
  // as a link, and keep.txt outside still being there shows none was followed.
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

  // When the path itself is a link the call answers false and leaves both the link and what it
  // points at alone.
  EXPECT_FALSE(empty_folder(link));

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(tree_of(outside()), (Tree{{"keep.txt", "outside"}}));
}

TEST_F(EmptyFolderTest, AMissingFolderLeavesNothingBehind) {
  // A folder that is not there has nothing to remove, so the call answers true.
  EXPECT_TRUE(empty_folder(root_.path() / "missing"));
}

TEST_F(EmptyFolderTest, TriesEveryEntryAfterAFailure) {
  std::set<std::string> tried;
  // The injected remover records each name it is given and fails only for nested; every other name
  // goes on to the real remover.
  auto remover = [&tried](int folder_fd, const std::string& name) -> Status {
    tried.insert(name);
    if (name == "nested") return fail("Device or resource busy");
    return remove_entry_without_following(folder_fd, name);
  };

  // One failed entry is enough for the whole call to answer false.
  EXPECT_FALSE(empty_folder(target(), remover));

  // All three top-level names were tried, so the failure did not stop the loop; names inside
  // nested never reach the remover, which is handed whole top-level entries.
  EXPECT_EQ(tried, (std::set<std::string>{".hidden", "a.json", "nested"}));
  // Only the entry that failed and everything under it stays.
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
    // The workspace holds a kept data file, a half-written temp file, a staged folder containing a
    // link out, the look-alikes, and two links that carry temp names.
    write_file(folder() / "bookings.json", "{}");
    write_file(folder() / ".tmpAb3dE9", "half a document");
    write_file(folder() / ".tmpZZ0000" / "owner.json", "{}");
    fs::create_symlink(outside(), folder() / ".tmpZZ0000" / "outside-link");
    for (const char* name : kLookAlikes) write_file(folder() / name, "not ours");
    write_file(outside() / ".tmpOut001", "outside");
    fs::create_symlink(outside() / ".tmpOut001", folder() / ".tmpLink01");
    fs::create_symlink(outside(), folder() / ".tmpLink02");
  }

  // Each look-alike differs from the removed .tmpAb3dE9 in one way: five or seven characters after
  // .tmp, a dash or underscore, capitals, no leading dot, text in front, or six bytes that are not
  // all ASCII letters and digits.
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
      // A link is shown by its target rather than its content, so a link that was kept and one
      // that was followed look different.
      if (entry.is_symlink()) {
        tree[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
      } else {
        tree[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
      }
    }
    return tree;
  }

  // After the full sweep the temp file and the staged folder are gone; bookings.json, the
  // look-alikes and both links remain.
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
  // The sweep that also removes staged folders; success answers true.
  EXPECT_TRUE(remove_temp_and_staged_leftovers(folder()));

  EXPECT_EQ(entries(), expected_after());
  // The temp-named file outside survives, so neither .tmpLink01 nor .tmpLink02 was followed.
  EXPECT_EQ(tree_of(outside()), (Tree{{".tmpOut001", "outside"}}));
}

TEST_F(TempLeftoversTest, DoesNotEnterAFolderThatIsALink) {
  const fs::path link = root_.path() / "linked-workspace";
  fs::create_symlink(folder(), link);

  // Given a link to the workspace, the files-only sweep answers false and the temp file behind the
  // link stays.
  EXPECT_FALSE(remove_temp_leftovers(link));

  EXPECT_EQ(read_file(folder() / ".tmpAb3dE9"), "half a document");
}

TEST_F(TempLeftoversTest, ALeftoverThatCannotBeRemovedStaysAndTheOthersGo) {
  auto remover = [](int folder_fd, const std::string& name) -> Status {
    // Only .tmpAb3dE9 fails to go; the staged folder must still be removed.
    if (name == ".tmpAb3dE9") return fail("Operation not permitted");
    return remove_entry_without_following(folder_fd, name);
  };

  // The single failure makes the call answer false while the rest of the sweep still completes.
  EXPECT_FALSE(remove_temp_and_staged_leftovers(folder(), remover));

  Tree expected = expected_after();
  expected[".tmpAb3dE9"] = "half a document";
  EXPECT_EQ(entries(), expected);
}

// A folder that is not there has no leftovers, so both sweeps answer true.
TEST_F(TempLeftoversTest, AMissingFolderHasNoLeftovers) {
  EXPECT_TRUE(remove_temp_leftovers(root_.path() / "missing"));
  EXPECT_TRUE(remove_temp_and_staged_leftovers(root_.path() / "missing"));
}

// Where only files are written (a chosen backup folder may hold the user's
// own folders), a folder with our name stays with everything in it.
TEST_F(TempLeftoversTest, RemovesOnlyTemporaryFilesWhereNoFolderIsStaged) {
  EXPECT_TRUE(remove_temp_leftovers(folder()));

  Tree expected = expected_after();
  // The staged folder is kept as a whole, its file and inner link included, because this sweep
  // removes only files.
  expected[".tmpZZ0000"] = "<folder>";
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(read_file(folder() / ".tmpZZ0000" / "owner.json"), "{}");
  EXPECT_TRUE(fs::is_symlink(folder() / ".tmpZZ0000" / "outside-link"));
  EXPECT_EQ(tree_of(outside()), (Tree{{".tmpOut001", "outside"}}));
}

TEST_F(TempLeftoversTest, TheStagedSweepDoesNotEnterAFolderThatIsALink) {
  const fs::path link = root_.path() / "linked-workspace";
  fs::create_symlink(folder(), link);

  // The staged sweep, like the files-only one, refuses a workspace reached through a link and
  // touches nothing behind it.
  EXPECT_FALSE(remove_temp_and_staged_leftovers(link));

  EXPECT_EQ(read_file(folder() / ".tmpAb3dE9"), "half a document");
  EXPECT_EQ(read_file(folder() / ".tmpZZ0000" / "owner.json"), "{}");
}

// What the files-only sweep's remover does with each kind of entry, should
// one be put in place of a checked file.
struct FileRemovalCase {
  // Name of the entry in the fixture folder that is passed to the remover.
  const char* name;
  // Whether that name should be gone afterwards.
  bool removed;
  // Whether the remover should answer success.
  bool succeeds;
};

void PrintTo(const FileRemovalCase& c, std::ostream* out) { *out << c.name; }

// file and folder are real entries, file-link and folder-link point outside, and the name missing
// names nothing.
class FileRemovalTest : public testing::TestWithParam<FileRemovalCase> {
 protected:
  FileRemovalTest() {
    write_file(folder() / "file", "x");
    write_file(folder() / "folder" / "inner.json", "{}");
    write_file(outside() / "keep.txt", "outside");
    fs::create_symlink(outside() / "keep.txt", folder() / "file-link");
    fs::create_symlink(outside(), folder() / "folder-link");
  }

  fs::path folder() const { return root_.path() / "folder"; }
  fs::path outside() const { return root_.path() / "outside"; }

  // The folder's own entries, links among them, by name.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  TempFolder root_;
};

TEST_P(FileRemovalTest, RemovesAnythingButAFolderAndFollowsNoLink) {
  const FileRemovalCase& c = GetParam();
  // Names are taken before the call, so at most the case's own entry may disappear.
  std::set<std::string> expected = names();
  if (c.removed) expected.erase(c.name);
  // The remover works relative to an open folder descriptor; O_DIRECTORY makes the open fail
  // unless the path is a folder.
  const int fd = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  const Status removed = remove_file_without_following(fd, c.name);
  ::close(fd);

  // A real folder is refused and kept; a missing name counts as success with nothing removed; a
  // link to a folder is removed as a link.
  EXPECT_EQ(removed.has_value(), c.succeeds);
  EXPECT_EQ(names(), expected);
  // The folder's contents and the files outside survive every case, so nothing was entered or
  // followed.
  EXPECT_EQ(read_file(folder() / "folder" / "inner.json"), "{}");
  EXPECT_EQ(tree_of(outside()), (Tree{{"keep.txt", "outside"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FileRemovalTest,
    testing::Values(FileRemovalCase{"file", true, true},
                    FileRemovalCase{"file-link", true, true},
                    FileRemovalCase{"folder-link", true, true},
                    FileRemovalCase{"folder", false, false},
                    FileRemovalCase{"missing", false, true}),
    [](const auto& case_info) {
      // gtest parameter names may hold only letters, digits and underscores, so dashes are
      // dropped: file-link becomes filelink.
      std::string name = case_info.param.name;
      std::erase(name, '-');
      return name;
    });

// A data folder's businesses: each folder's temporary files go; its other
// entries, deeper folders, and business folders or files reached through a
// link stay.
class SubfolderLeftoversTest : public testing::Test {
 protected:
  SubfolderLeftoversTest() {
    // kGone and kKept are written into business folders b1, b2 and b3. linked points at an outside
    // folder holding a temp-named file, and b1 holds a temp-named link to a file outside.
    for (const auto& [name, text] : kGone) write_file(businesses() / name, text);
    for (const auto& [name, text] : kKept) write_file(businesses() / name, text);
    write_file(outside() / ".tmpOut001", "outside");
    write_file(outside() / "b9" / ".tmpOut002", "outside");
    fs::create_symlink(outside() / "b9", businesses() / "linked");
    fs::create_symlink(outside() / ".tmpOut001", businesses() / "b1" / ".tmpLink01");
  }

  fs::path businesses() const { return root_.path() / "businesses"; }
  fs::path outside() const { return root_.path() / "outside"; }

  Tree expected_after() const {
    // Starts from the current tree and drops the kGone paths, so it must be taken before the sweep
    // runs.
    Tree tree = tree_of(businesses());
    for (const auto& entry : kGone) tree.erase(entry.first);
    return tree;
  }

  Tree outside_tree() const {
    // What outside must still hold: both temp-named files reached only through links.
    return Tree{{".tmpOut001", "outside"}, {"b9", "<folder>"}, {"b9/.tmpOut002", "outside"}};
  }

  // Temp files lying directly in a business folder; their content is half-written JSON.
  inline static const Tree kGone = {{"b1/.tmpCopy01", "[1, 2"},
                                    {"b1/.tmpAb3dE9", "{\"half"},
                                    {"b2/.tmpZz9Yx8", "["}};
  // Kept: a data file, names near the form, a file in a staged folder (this sweep removes files
  // only), a temp file two levels down, and a folder with no leftovers.
  inline static const Tree kKept = {{"b1/bookings.json", "{}"},
                                    {"b1/.tmpCopy1", "look-alike"},
                                    {"b1/bookings.json.tmpCopy01", "look-alike"},
                                    {"b1/.tmpStage1/owner.json", "{}"},
                                    {"b1/deeper/.tmpDeep01", "one level only"},
                                    {"b3/owner.json", "{}"}};

  TempFolder root_;
};

TEST_F(SubfolderLeftoversTest, RemovesTemporaryFilesFromEachFolderOneLevelDown) {
  const Tree expected = expected_after();

  // Each business folder is swept one level down; the link named linked is not entered.
  EXPECT_TRUE(remove_temp_leftovers_of_subfolders(businesses()));

  EXPECT_EQ(tree_of(businesses()), expected);
  EXPECT_EQ(tree_of(outside()), outside_tree());
}

TEST_F(SubfolderLeftoversTest, DoesNotEnterAFolderThatIsALink) {
  const fs::path link = root_.path() / "linked-businesses";
  fs::create_symlink(businesses(), link);
  const Tree before = tree_of(businesses());

  // A link to the businesses folder is refused with false and nothing under it changes.
  EXPECT_FALSE(remove_temp_leftovers_of_subfolders(link));

  EXPECT_EQ(tree_of(businesses()), before);
}

TEST_F(SubfolderLeftoversTest, ALeftoverThatCannotBeRemovedStaysAndTheOthersGo) {
  auto remover = [](int folder_fd, const std::string& name) -> Status {
    // Wraps the files-only remover; .tmpCopy01 fails and stays, while b1's other temp file and
    // b2's still go.
    if (name == ".tmpCopy01") return fail("Operation not permitted");
    return remove_file_without_following(folder_fd, name);
  };
  Tree expected = expected_after();
  expected["b1/.tmpCopy01"] = "[1, 2";

  EXPECT_FALSE(remove_temp_leftovers_of_subfolders(businesses(), remover));

  EXPECT_EQ(tree_of(businesses()), expected);
}

TEST_F(SubfolderLeftoversTest, AMissingFolderHasNoLeftovers) {
  // A missing folder answers true, as for the other sweeps.
  EXPECT_TRUE(remove_temp_leftovers_of_subfolders(root_.path() / "missing"));
}

// --- Stale leftovers of one writer's temporary files ------------------------

constexpr TempNameForm kExportForm{".orvane-export-", ".tmp"};

// What put creates: a plain file, a link to the outside file, a folder with a file in it, or a
// file one subfolder below.
enum class EntryKind { file, link, folder, file_below };

struct StaleCase {
  // Human-readable case label, also turned into the gtest parameter name.
  const char* label;
  std::string name;
  EntryKind kind;
  std::chrono::seconds written;  // relative to the cutoff
  // Whether the sweep should remove the entry.
  bool removed;
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.label; }

// One second before the cutoff, old enough to remove.
constexpr std::chrono::seconds kBefore{-1};
// Exactly the cutoff: the case below expects the entry kept, so only times strictly before it
// count as stale.
constexpr std::chrono::seconds kAt{0};
// Fifty seconds after the cutoff, too young to remove.
constexpr std::chrono::seconds kAfter{50};

// A folder holding one entry of the case's kind and age, beside a file of
// other data that a link may point to; the cutoff is a fixed moment.
class StaleTempFiles : public testing::Test {
 protected:
  StaleTempFiles() {
    // The exports folder is made up front so that it exists before any entry is put and sweep can
    // open it.
    fs::create_directories(folder());
    write_file(outside() / "report.pdf", "the owner's report");
  }

  fs::path folder() const { return root_.path() / "exports"; }
  fs::path outside() const { return root_.path() / "outside"; }

  // Puts an entry of `kind` at `name` (below a subfolder for file_below), its
  // own time set `written` from the cutoff, a link not followed.
  void put(const std::string& name, EntryKind kind, std::chrono::seconds written) const {
    fs::path path = folder() / name;
    switch (kind) {
      case EntryKind::file: write_file(path, "half a report"); break;
      case EntryKind::link: fs::create_symlink(outside() / "report.pdf", path); break;
      case EntryKind::folder: write_file(path / "kept.pdf", "inside"); break;
      case EntryKind::file_below:
        // This entry lies in deeper/, beyond the one folder the sweep looks at, and tree_of keys
        // it as deeper/ followed by its name.
        path = folder() / "deeper" / name;
        write_file(path, "half a report");
        break;
    }
    // set_written does not follow links, so for a link it is the link's own time that is set.
    set_written(path, kCutoff + written);
    // The outside file is made old too, so a sweep that judged a link by its target's age would
    // find it stale.
    set_written(outside() / "report.pdf", kCutoff + kBefore);
  }

  bool sweep(const EntryRemover& remover = remove_file_without_following) const {
    // The sweep works on an open folder descriptor, closed again before the answer is returned.
    const int fd = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // True when no stale entry of the form is left; the remover defaults to the files-only one.
    const bool none_left = remove_stale_temp_files(fd, kExportForm, kCutoff, remover);
    ::close(fd);
    return none_left;
  }

  // A whole second, so that "at" is exactly the cutoff on any file system.
  static constexpr std::chrono::system_clock::time_point kCutoff{
      std::chrono::seconds(1'767'225'600)};

  TempFolder root_;
};

class StaleTempFileCases : public StaleTempFiles,
                           public testing::WithParamInterface<StaleCase> {};

TEST_P(StaleTempFileCases, RemovesOnlyOldRegularFilesOfTheFormDirectlyInTheFolder) {
  const StaleCase& c = GetParam();
  put(c.name, c.kind, c.written);
  // Expected is taken after put, so for a removed case only that one name is dropped from it.
  Tree expected = tree_of(folder());
  if (c.removed) expected.erase(c.name);

  // Every case answers true: an entry that is kept is not a failure.
  EXPECT_TRUE(sweep());

  EXPECT_EQ(tree_of(folder()), expected);
  EXPECT_EQ(tree_of(outside()), (Tree{{"report.pdf", "the owner's report"}}));
}

// Every name besides the first three breaks the export form in one way each: length, an underscore
// or space, non-ASCII bytes, capitals, a missing or further suffix, no leading dot, or text in
// front. A link, a folder, a file below and a young file also stay.
INSTANTIATE_TEST_SUITE_P(
    Entries, StaleTempFileCases,
    testing::Values(
        StaleCase{"an old leftover", ".orvane-export-Ab3dE9.tmp", EntryKind::file, kBefore,
                  true},
        StaleCase{"digits only", ".orvane-export-012345.tmp", EntryKind::file, kBefore, true},
        StaleCase{"an hour old", ".orvane-export-zzzzzz.tmp", EntryKind::file,
                  std::chrono::hours(-1), true},
        StaleCase{"written at the cutoff", ".orvane-export-Ab3dE9.tmp", EntryKind::file, kAt,
                  false},
        StaleCase{"a young one", ".orvane-export-Ab3dE9.tmp", EntryKind::file, kAfter, false},
        StaleCase{"a link of the form", ".orvane-export-Link01.tmp", EntryKind::link, kBefore,
                  false},
        StaleCase{"a folder of the form", ".orvane-export-Fold01.tmp", EntryKind::folder,
                  kBefore, false},
        StaleCase{"one in a subfolder", ".orvane-export-Deep01.tmp", EntryKind::file_below,
                  kBefore, false},
        StaleCase{"the stored-data form", ".tmpABC123", EntryKind::file, kBefore, false},
        StaleCase{"five letters", ".orvane-export-Ab3dE.tmp", EntryKind::file, kBefore, false},
        StaleCase{"seven letters", ".orvane-export-Ab3dE9x.tmp", EntryKind::file, kBefore,
                  false},
        StaleCase{"an underscore", ".orvane-export-Ab_dE9.tmp", EntryKind::file, kBefore,
                  false},
        StaleCase{"a space", ".orvane-export-Ab dE9.tmp", EntryKind::file, kBefore, false},
        StaleCase{"six bytes of five letters", ".orvane-export-Ab3d\xc3\xa9.tmp",
                  EntryKind::file, kBefore, false},
        StaleCase{"a capital suffix", ".orvane-export-Ab3dE9.TMP", EntryKind::file, kBefore,
                  false},
        StaleCase{"no suffix", ".orvane-export-Ab3dE9", EntryKind::file, kBefore, false},
        StaleCase{"a further extension", ".orvane-export-Ab3dE9.tmp.pdf", EntryKind::file,
                  kBefore, false},
        StaleCase{"no leading dot", "orvane-export-Ab3dE9.tmp", EntryKind::file, kBefore,
                  false},
        StaleCase{"a capital prefix", ".Orvane-export-Ab3dE9.tmp", EntryKind::file, kBefore,
                  false},
        StaleCase{"something in front", "x.orvane-export-Ab3dE9.tmp", EntryKind::file, kBefore,
                  false},
        StaleCase{"the owner's report", "report.pdf", EntryKind::file, kBefore, false}),
    [](const auto& case_info) {
      // Labels hold spaces and apostrophes, so all but letters and digits are dropped: "an old
      // leftover" becomes "anoldleftover".
      std::string name = case_info.param.label;
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

TEST_F(StaleTempFiles, ALeftoverThatCannotBeRemovedStaysAndTheOthersGo) {
  // Three stale files of the form, one of which the injected remover cannot remove.
  put(".orvane-export-Stuck1.tmp", EntryKind::file, kBefore);
  put(".orvane-export-Gone01.tmp", EntryKind::file, kBefore);
  put(".orvane-export-Gone02.tmp", EntryKind::file, kBefore);
  auto remover = [](int folder_fd, const std::string& name) -> Status {
    if (name == ".orvane-export-Stuck1.tmp") return fail("Operation not permitted");
    return remove_file_without_following(folder_fd, name);
  };

  // One failure makes the sweep answer false, yet both other stale files are removed.
  EXPECT_FALSE(sweep(remover));

  EXPECT_EQ(tree_of(folder()), (Tree{{".orvane-export-Stuck1.tmp", "half a report"}}));
}

TEST(TempNameTest, EveryNameOfAFormIsRecognisedByThatFormAlone) {
  // Over 200 random names, an export-form name is recognised by its own form only, and a
  // stored-data name is not taken for the export form.
  for (int i = 0; i < 200; ++i) {
    const std::optional<std::string> name = random_temp_name(kExportForm);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(is_temp_name(*name, kExportForm)) << *name;
    EXPECT_FALSE(is_temp_name(*name)) << *name;
    const std::optional<std::string> stored_data_name = random_temp_name();
    ASSERT_TRUE(stored_data_name.has_value());
    EXPECT_FALSE(is_temp_name(*stored_data_name, kExportForm)) << *stored_data_name;
  }
}

TEST(TempNameTest, EveryNameOurWritersMakeIsRecognised) {
  // Over 200 draws, every stored-data name that random_temp_name makes is recognised as such.
  for (int i = 0; i < 200; ++i) {
    const std::optional<std::string> name = random_temp_name();
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(is_temp_name(*name)) << *name;
  }
}

// entry_exists follows links: a link to a folder exists, a dangling link does not, and a path
// through a file reads as missing, not as an error.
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

// Only nothing there is false; a place that cannot be looked at is the
// reader's text with the path, never taken for an empty one. A folder that may
// not be searched stops an ordinary user only, so that look runs as one.
TEST(EntryPresentTest, TellsNothingThereFromWhatCannotBeLookedAt) {
  TempFolder root;
  const fs::path data = root.path() / "data";
  write_file(data / "file", "x");
  fs::create_directory(data / "folder");
  fs::create_symlink(data / "folder", data / "link");
  fs::create_symlink(data / "missing", data / "dangling");
  write_file(data / "closed" / "inside", "x");
  // Mode 0 makes the closed folder unsearchable, so a look at closed/inside cannot be made.
  ASSERT_EQ(::chmod((data / "closed").c_str(), 0), 0);
  // Each case pairs a name under data with the expected answer: present, absent, or the reader's
  // error text joined with the full path.
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"file", "present"},
      {"folder", "present"},
      {"link", "present"},
      {"dangling", "absent"},
      {"missing", "absent"},
      {"file/below-a-file",
       at_path(std::string(kReadFailedPrefix) + "Not a directory", data / "file/below-a-file")},
      {"closed/inside",
       at_path(std::string(kReadFailedPrefix) + "Permission denied", data / "closed/inside")},
  };
  // Joins each answer, an error's text or present or absent, with semicolons so that one
  // comparison covers all seven cases.
  auto looks = [&] {
    std::string answers;
    for (const auto& c : cases) {
      const Result<bool> present = entry_present(data / c.name);
      answers += (!present ? present.error().text() : *present ? "present" : "absent") + ";";
    }
    return answers;
  };
  std::string expected;
  for (const auto& c : cases) expected += c.expected + ";";

  // The looks run as an ordinary user; the mode is restored afterwards so the closed folder can be
  // entered again.
  EXPECT_EQ(testing_support::text_as_ordinary_user(root.path(), looks), expected);
  ::chmod((data / "closed").c_str(), 0700);
}

}  // namespace
}  // namespace orvane
