// The per-installation identifier: made once, kept, replaced only on request,
// and never silently remade when its file is damaged.
#include "app/installation_id.h"

#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing_support::permissions_of;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// True when no character falls outside the lowercase hexadecimal digits; uppercase letters or
// hyphens make it false.
bool is_lower_hex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Each test gets a fresh temporary root. base() is only a path under it and is never created here,
// so the first call must also make the folder before writing the identifier file.
class InstallationIdTest : public testing::Test {
 protected:
  fs::path base() const { return root_.path() / "base"; }
  fs::path id_file() const { return base() / kInstallationIdFileName; }

  TempFolder root_;
};

// A new identifier is 32 lowercase hex characters. A second call reads the stored one back instead
// of making another. The file is left readable and writable by its owner alone (0600).
TEST_F(InstallationIdTest, IsMadeOnFirstUseAndKeptAfterwards) {
  Result<std::string> first = obtain_installation_id(base());
  ASSERT_TRUE(first.has_value()) << first.error().text();
  Result<std::string> again = obtain_installation_id(base());
  ASSERT_TRUE(again.has_value()) << again.error().text();

  EXPECT_EQ(first->size(), 32u);
  EXPECT_TRUE(is_lower_hex(*first)) << *first;
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(permissions_of(id_file()), 0600u);
}

TEST_F(InstallationIdTest, RenewingStoresAFreshOne) {
  Result<std::string> before = obtain_installation_id(base());
  ASSERT_TRUE(before.has_value());

  // Renewing replaces the stored identifier, so the next obtain returns the new one. The file
  // keeps the owner-only 0600 permissions after being rewritten.
  ASSERT_TRUE(renew_installation_id(base()).has_value());
  Result<std::string> after = obtain_installation_id(base());

  ASSERT_TRUE(after.has_value());
  EXPECT_NE(*after, *before);
  EXPECT_EQ(permissions_of(id_file()), 0600u);
}

// Each numbered subfolder counts as a separate installation. With 20 folders, a set of size 20
// means no two generated identifiers collided.
TEST_F(InstallationIdTest, DifferentInstallationsGetDifferentIds) {
  std::set<std::string> ids;
  for (int installation = 0; installation < 20; ++installation) {
    Result<std::string> id = obtain_installation_id(base() / std::to_string(installation));
    ASSERT_TRUE(id.has_value());
    ids.insert(*id);
  }
  EXPECT_EQ(ids.size(), 20u);
}

// A directory sitting at the identifier's file path must give an error starting with the
// read-failure prefix. The directory must not be overwritten and no new identifier is made in its
// place.
TEST_F(InstallationIdTest, AFolderInItsPlaceIsAReadFailure) {
  fs::create_directories(id_file());

  Result<std::string> id = obtain_installation_id(base());

  ASSERT_FALSE(id.has_value());
  EXPECT_TRUE(id.error().text().starts_with(kReadFailedPrefix)) << id.error().text();
}

// Stored contents, and whether they hold a usable identifier.
struct StoredIdCase {
  std::string name;
  std::string stored;
  bool usable;
};

// Makes gtest print the case name rather than the raw stored bytes when a case fails.
void PrintTo(const StoredIdCase& c, std::ostream* out) { *out << c.name; }

class StoredIds : public InstallationIdTest, public testing::WithParamInterface<StoredIdCase> {};

// Both branches end with the file byte for byte as written, so a damaged file is reported and
// never replaced.
TEST_P(StoredIds, AreUsedOrReportedButNeverReplaced) {
  const StoredIdCase& c = GetParam();
  write_file(id_file(), c.stored);

  Result<std::string> id = obtain_installation_id(base());

  if (c.usable) {
    ASSERT_TRUE(id.has_value()) << id.error().text();
    // A usable file yields exactly its "id" string, whether or not it is in the 32-hex form that
    // new identifiers take.
    EXPECT_EQ(*id, nlohmann::json::parse(c.stored)["id"].get<std::string>());
  } else {
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().text(), kDamagedFileText);
  }
  EXPECT_EQ(read_file(id_file()), c.stored);
}

// The rows mark the limits. Up to 128 characters are accepted and 129 are not; uppercase letters
// and hyphens are allowed. Spaces, slashes and dots, empty text, a non-string id, a missing key, a
// non-object, non-JSON and an empty file are all damaged. Each row's name becomes the test-name
// suffix.
INSTANTIATE_TEST_SUITE_P(
    Contents, StoredIds,
    testing::Values(
        StoredIdCase{"Hex", R"({"id": "0123456789abcdef0123456789abcdef"})", true},
        StoredIdCase{"WithHyphens", R"({"id": "6f1c2a4e-93b0-4d7e-a1f2-0c9d8e7b6a51"})", true},
        StoredIdCase{"LongestAllowed", "{\"id\": \"" + std::string(128, 'A') + "\"}", true},
        StoredIdCase{"TooLong", "{\"id\": \"" + std::string(129, 'A') + "\"}", false},
        StoredIdCase{"Empty", R"({"id": ""})", false},
        StoredIdCase{"Spaces", R"({"id": "two words"})", false},
        StoredIdCase{"PathLike", R"({"id": "../x"})", false},
        StoredIdCase{"NotText", R"({"id": 12})", false},
        StoredIdCase{"NoId", R"({"other": "x"})", false},
        StoredIdCase{"NotAnObject", R"(["x"])", false},
        StoredIdCase{"NotJson", "abc", false},
        StoredIdCase{"EmptyFile", "", false}),
    [](const auto& case_info) { return case_info.param.name; });

// Carrying over copies an identifier from an older base folder. The copied id need not be hex.
TEST_F(InstallationIdTest, CarryOverWritesTheStoredForm) {
  const fs::path legacy = root_.path() / "legacy";
  write_file(legacy / kInstallationIdFileName, R"({"id":"earlier-1","extra":true})");

  ASSERT_TRUE(carry_over_installation_id(legacy, base()).has_value());

  // Only the "id" member is written: "extra" is dropped, the object is indented by two spaces, and
  // there is no trailing newline.
  EXPECT_EQ(read_file(id_file()), "{\n  \"id\": \"earlier-1\"\n}");
  EXPECT_EQ(permissions_of(id_file()), 0600u);
  Result<std::string> id = obtain_installation_id(base());
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, "earlier-1");
}

}  // namespace
}  // namespace orvane
