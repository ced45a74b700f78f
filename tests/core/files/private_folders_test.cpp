// Private folders made under any umask by an ordinary user, for whom a mode
// without the owner's read bit would shut the new folder (root reads any).
#include "files/private_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "support/other_user.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::permissions_of;
using testing_support::TempFolder;

// What make_private_folders(`folder`) answers under `mask` as an ordinary
// user: this process when it is one, else a child that becomes one, with
// `root` handed to that user first.
std::string make_as_ordinary_user(const fs::path& root, const fs::path& folder, mode_t mask) {
  auto text_of_making = [&folder, mask] {
    const mode_t previous = ::umask(mask);
    const Status made = make_private_folders(folder);
    ::umask(previous);
    return made ? std::string("made") : made.error().text();
  };
  if (!testing_support::running_as_root()) return text_of_making();
  EXPECT_EQ(::chown(root.c_str(), testing_support::kOtherUserId, testing_support::kOtherGroupId), 0);
  return testing_support::answer_as_other_user(text_of_making);
}

TEST(PrivateFolders, AreMade0700UnderAnyUmaskByAnOrdinaryUser) {
  TempFolder root;
  for (const mode_t mask :
       {mode_t{0}, mode_t{022}, mode_t{0177}, mode_t{0377}, mode_t{0477}, mode_t{0777}}) {
    const fs::path above = root.path() / ("umask-" + std::to_string(mask));

    EXPECT_EQ(make_as_ordinary_user(root.path(), above / "folder", mask), "made")
        << "umask " << std::oct << mask;
    EXPECT_EQ(permissions_of(above), 0700u) << "umask " << std::oct << mask;
    EXPECT_EQ(permissions_of(above / "folder"), 0700u) << "umask " << std::oct << mask;
  }
}

}  // namespace
}  // namespace orvane
