// The workspace operations that the portal and Google sign-in call: which
// folder an e-mail opens, the profiles they make, and that a business folder
// appears complete or not at all.
#include "auth/business_workspaces.h"

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/account_files.h"
#include "core/app/folder_fixture.h"
#include "core/auth/known_accounts.h"
#include "core/auth/test_clock.h"
#include "files/json_file.h"
#include "files/path_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::account_record;
using testing_support::kKnownPassword;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::TestClock;
using testing_support::tree_of;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;

// SHA-256 of "ada@example.com".
const std::string kAdaFolder =
    "businesses/b5fc85e55755f9e0d030a10ab4429b6b2944855f9a0d60077fe832becbc41d72";
// A valid registration.json text for Ada with registeredAt 1. It is used wherever a folder must
// look complete.
const std::string kProfileText = registration_to_json(
    Registration{{"Ada", "Studio", "Hair", ""}, "ada@example.com", 1}).dump();

// Each test gets its own temporary root, a test clock and a session that is signed out at that
// root.
class BusinessWorkspaces : public testing::Test {
 protected:
  BusinessWorkspaces() : session_(signed_out_session(root())) {}

  fs::path root() const { return root_.path(); }
  fs::path ada() const { return root() / kAdaFolder; }
  void put(const std::string& name, const std::string& text) { write_file(root() / name, text); }

  // value() throws if the file does not parse or has the wrong shape, which fails the test.
  Registration profile_in(const fs::path& folder) const {
    return registration_from_json(json::parse(read_file(folder / kRegistrationFileName))).value();
  }
  // read_owner_account returns a Result holding an optional. The two value() calls require the
  // file to be both readable and present.
  Account owner_in(const fs::path& folder) const {
    return read_owner_account(folder).value().value();
  }

  // Also checks that opening a workspace clears the failed-attempt count and any lock-out.
  void expect_signed_in(const fs::path& folder, bool with_google) const {
    EXPECT_EQ(session_.workspace_dir, folder);
    EXPECT_EQ(session_.signed_in_email, std::optional<std::string>("ada@example.com"));
    EXPECT_EQ(session_.signed_in_with_google, with_google);
    EXPECT_EQ(session_.failed_attempts, 0);
    EXPECT_EQ(session_.locked_until, std::nullopt);
  }
  // Signed out means the workspace is back at the root and no e-mail is held.
  void expect_signed_out() const {
    EXPECT_EQ(session_.workspace_dir, root());
    EXPECT_EQ(session_.signed_in_email, std::nullopt);
  }

  TempFolder root_;
  TestClock clock_;
  OwnerSession session_;
};

// ---------------------------------------------------------------------------
// has_local_workspace

struct LocalCase {
  const char* label;
  // Maps a path relative to the root to the text written there before the check.
  Tree files;
  bool expected;
};

void PrintTo(const LocalCase& c, std::ostream* out) { *out << c.label; }

class HasLocalWorkspace : public BusinessWorkspaces,
                          public testing::WithParamInterface<LocalCase> {};

TEST_P(HasLocalWorkspace, NeedsBothFilesInTheFolderOrTheLegacyOwnersRoot) {
  for (const auto& [name, text] : GetParam().files) put(name, text);
  // The spaces and upper case in the e-mail show that has_local_workspace normalises the address
  // before finding the folder and matching the legacy owner.
  EXPECT_EQ(has_local_workspace(session_, " ADA@example.com "), GetParam().expected);
}

const std::string kOwnerText = account_record("ada@example.com").dump();
// The legacy owner's e-mail is stored in mixed case, so matching it relies on normalised
// comparison.
const std::string kLegacyOwnerText = account_record("Ada@Example.com").dump();

// A business folder counts only when it holds both files. A legacy owner.json in the root counts
// only with a registration.json beside it and a matching e-mail. A damaged legacy owner gives
// false rather than an error. A complete legacy root still counts when the business folder is
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Cases, HasLocalWorkspace,
    testing::Values(
        LocalCase{"nothing", {}, false},
        LocalCase{"both files", {{kAdaFolder + "/owner.json", kOwnerText},
                                 {kAdaFolder + "/registration.json", kProfileText}}, true},
        LocalCase{"owner only", {{kAdaFolder + "/owner.json", kOwnerText}}, false},
        LocalCase{"profile only", {{kAdaFolder + "/registration.json", kProfileText}}, false},
        LocalCase{"legacy owner with profile", {{"owner.json", kLegacyOwnerText},
                                                {"registration.json", kProfileText}}, true},
        LocalCase{"legacy owner without profile", {{"owner.json", kLegacyOwnerText}}, false},
        LocalCase{"legacy owner of another e-mail",
                  {{"owner.json", account_record("ben@example.com").dump()},
                   {"registration.json", kProfileText}}, false},
        LocalCase{"damaged legacy owner", {{"owner.json", "{"},
                                           {"registration.json", kProfileText}}, false},
        LocalCase{"folder owner only, legacy owner with profile",
                  {{kAdaFolder + "/owner.json", kOwnerText},
                   {"owner.json", kLegacyOwnerText},
                   {"registration.json", kProfileText}}, true}));

// ---------------------------------------------------------------------------
// Opening an existing workspace

TEST_F(BusinessWorkspaces, CloudOpensAnExistingFolderWithoutReadingIt) {
  // The folder's owner.json is not JSON, yet opening succeeds. This shows an existing folder is
  // opened without parsing its files.
  put(kAdaFolder + "/owner.json", "not even JSON");
  const Tree before = tree_of(root());
  // This lock-out state and picture must be cleared or kept by opening, as checked below.
  session_.failed_attempts = 3;
  session_.locked_until = clock_.monotonic_now();
  session_.profile_picture = ProfilePicture{"ada@example.com", "data:x"};

  // The password "wrong" and the unused business and phone do not matter once the folder exists.
  ASSERT_TRUE(open_cloud_workspace(session_, " Ada@Example.com", new_account(" Ada@Example.com", "wrong"), "Ada", std::nullopt,
                                   std::nullopt, clock_));

  expect_signed_in(ada(), false);
  // Opening keeps a stored profile picture even though it resets the attempts and the lock-out.
  ASSERT_TRUE(session_.profile_picture.has_value());
  // Nothing in the data folder is written or changed.
  EXPECT_EQ(tree_of(root()), before);
}

TEST_F(BusinessWorkspaces, GoogleOpensAnExistingFolderSignedInWithGoogle) {
  // An empty folder is enough to count as an existing workspace for a Google sign-in.
  fs::create_directories(ada());
  ASSERT_TRUE(open_google_workspace(session_, "ADA@example.com", google_only_account("ADA@example.com"), "Ada", clock_));
  expect_signed_in(ada(), true);
  // tree_of marks folders as "<folder>". A single entry under businesses shows nothing else was
  // made.
  EXPECT_EQ(tree_of(root() / "businesses"), (Tree{{ada().filename(), "<folder>"}}));
}

// The legacy single owner's bookings live in the data folder itself: a
// sign-in by portal or Google must open it, not start an empty folder.
struct LegacyOpenCase {
  const char* label;
  // Runs one sign-in path against the fixture's session and clock.
  std::function<Status(OwnerSession&, const Clock&)> open;
  bool with_google;
};

void PrintTo(const LegacyOpenCase& c, std::ostream* out) { *out << c.label; }

class LegacyOwnerOpen : public BusinessWorkspaces,
                        public testing::WithParamInterface<LegacyOpenCase> {};

TEST_P(LegacyOwnerOpen, OpensTheDataFolderAndMakesNoBusinessFolder) {
  put("owner.json", kLegacyOwnerText);
  put("registration.json", kProfileText);
  put("bookings.json", "{}");
  const Tree before = tree_of(root());

  // The legacy owner's bookings must stay where they are, so the open must not start a new
  // business folder.
  ASSERT_TRUE(GetParam().open(session_, clock_));

  expect_signed_in(root(), GetParam().with_google);
  // The data folder is byte-for-byte unchanged, so no business folder and no files were written.
  EXPECT_EQ(tree_of(root()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, LegacyOwnerOpen,
    testing::Values(LegacyOpenCase{"google",
                                   [](OwnerSession& session, const Clock& clock) {
                                     return open_google_workspace(
                                         session, "ada@example.com",
                                         google_only_account("ada@example.com"), "Ada", clock);
                                   },
                                   true},
                    LegacyOpenCase{"cloud",
                                   [](OwnerSession& session, const Clock& clock) {
                                     // The trailing space and capital letter must still match the
                                     // legacy owner's mixed-case e-mail.
                                     return open_cloud_workspace(session, "Ada@example.com ",
                                                                 new_account("Ada@example.com ", "password"), "Ada", std::nullopt,
                                                                 std::nullopt, clock);
                                   },
                                   false}));

// Onboarding for the legacy owner rewrites owner.json and registration.json in the root. It makes
// no businesses folder and leaves bookings.json as it was.
TEST_F(BusinessWorkspaces, CompletingGoogleForTheLegacyOwnerWritesIntoTheDataFolder) {
  put("owner.json", kLegacyOwnerText);
  put("bookings.json", "{}");

  ASSERT_TRUE(complete_google_workspace(session_, new_account("ada@example.com", "new password"),
                                        {"Ada", "Studio", "Hair", ""}, clock_));

  expect_signed_in(root(), true);
  EXPECT_FALSE(fs::exists(root() / "businesses"));
  EXPECT_EQ(verify_password(owner_in(root()), "new password"), true);
  EXPECT_EQ(profile_in(root()).details.business, "Studio");
  EXPECT_EQ(read_file(root() / "bookings.json"), "{}");
}

TEST_F(BusinessWorkspaces, ADamagedLegacyOwnerIsReportedRatherThanPassedBy) {
  put("owner.json", "{");
  const Tree before = tree_of(root());

  // The damaged owner.json in the root stops the open rather than being skipped in favour of a new
  // business folder.
  Status opened = open_google_workspace(session_, "ada@example.com", google_only_account("ada@example.com"), "Ada", clock_);

  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().text(), kDamagedFileText);
  EXPECT_EQ(tree_of(root()), before);
  // A refused open leaves the session signed out and writes nothing.
  expect_signed_out();
}

// ---------------------------------------------------------------------------
// Creating a workspace

struct CreateCase {
  const char* label;
  std::function<Status(OwnerSession&, const Clock&)> create;
  BusinessDetails details;
  bool with_google;
  // Absent for the Google-only paths, whose accounts have no password to verify.
  std::optional<std::string> password;  // known password of the new account
};

void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.label; }

class CreateWorkspace : public BusinessWorkspaces,
                        public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateWorkspace, WritesBothFilesWithTheProfileDefaults) {
  const CreateCase& c = GetParam();

  ASSERT_TRUE(c.create(session_, clock_));

  expect_signed_in(ada(), c.with_google);
  EXPECT_EQ(profile_in(ada()),
            (Registration{c.details, "ada@example.com", 1'700'000'000}));
  const Account owner = owner_in(ada());
  EXPECT_EQ(owner.email, "ada@example.com");
  if (c.password) {
    EXPECT_EQ(verify_password(owner, *c.password), true);
  }
  const Tree tree = tree_of(root());
  // Four entries are businesses, Ada's folder and its two files. Any leftover staging folder would
  // raise the count.
  EXPECT_EQ(tree.size(), 4u) << "businesses, the folder and its two files, nothing staged";
}

Status cloud(OwnerSession& session, const Clock& clock, std::string_view name,
             std::optional<std::string_view> business, std::optional<std::string_view> phone) {
  // The leading space and capitals still lead to ada(), because the e-mail is normalised before
  // the folder is chosen.
  return open_cloud_workspace(session, " Ada@Example.COM", new_account(" Ada@Example.COM", kKnownPassword), name, business, phone,
                              clock);
}

// With no business given, the business is "My Business". The category is always "Appointments" on
// these paths. The cloud path trims the name and business. A blank business becomes the name
// followed by "'s Bookings", and a blank name becomes "Workspace Owner". Google onboarding trims
// all four details, so a phone of one space becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Defaults, CreateWorkspace,
    testing::Values(
        CreateCase{"cloud sign-in",
                   [](OwnerSession& s, const Clock& c) {
                     return cloud(s, c, "Ada", std::nullopt, std::nullopt);
                   },
                   {"Ada", "My Business", "Appointments", ""}, false, kKnownPassword},
        CreateCase{"cloud sign-up",
                   [](OwnerSession& s, const Clock& c) {
                     return cloud(s, c, "  Ada ", " Studio ", " 555 ");
                   },
                   {"Ada", "Studio", "Appointments", " 555 "}, false, kKnownPassword},
        CreateCase{"cloud with a blank business",
                   [](OwnerSession& s, const Clock& c) { return cloud(s, c, "Ada", "   ", ""); },
                   {"Ada", "Ada's Bookings", "Appointments", ""}, false, kKnownPassword},
        CreateCase{"cloud with a blank name",
                   [](OwnerSession& s, const Clock& c) { return cloud(s, c, "  ", "   ", ""); },
                   {"Workspace Owner", "  's Bookings", "Appointments", ""}, false,
                   kKnownPassword},
        CreateCase{"google",
                   [](OwnerSession& s, const Clock& c) {
                     return open_google_workspace(s, "ada@example.com", google_only_account("ada@example.com"), " Ada Lovelace ", c);
                   },
                   {"Ada Lovelace", "Ada Lovelace's Bookings", "Appointments", ""}, true, {}},
        CreateCase{"google without a name",
                   [](OwnerSession& s, const Clock& c) {
                     return open_google_workspace(s, "ada@example.com", google_only_account("ada@example.com"), "", c);
                   },
                   {"Workspace Owner", "My's Bookings", "Appointments", ""}, true, {}},
        CreateCase{"google onboarding",
                   [](OwnerSession& s, const Clock& c) {
                     return complete_google_workspace(s, new_account("ada@example.com", "chosen password"),
                                                      {" Ada ", " Studio ", " Hair ", " "}, c);
                   },
                   {"Ada", "Studio", "Hair", ""}, true, "chosen password"}));

// At five seconds before 1970, each creation path stores registeredAt 0 instead of failing.
TEST_F(BusinessWorkspaces, AClockBefore1970StoresTime0) {
  clock_.set_wall(TestClock::WallTime(std::chrono::seconds(-5)));
  // Each path uses a different e-mail, so each creates a fresh folder.
  const std::vector<std::function<Status()>> creations = {
      [&] { return open_cloud_workspace(session_, "a@example.com", new_account("a@example.com", kKnownPassword), "A",
                                        std::nullopt, std::nullopt, clock_); },
      [&] { return open_google_workspace(session_, "b@example.com", google_only_account("b@example.com"), "B", clock_); },
      [&] { return complete_google_workspace(session_, new_account("c@example.com", kKnownPassword),
                                             {"C", "C", "C", ""}, clock_); }};
  for (const auto& create : creations) {
    ASSERT_TRUE(create());
    // Each successful creation moves session_.workspace_dir to the new folder, so profile_in reads
    // the folder just made.
    EXPECT_EQ(profile_in(session_.workspace_dir).registered_at, 0u);
  }
}

// Onboarding over an existing complete folder replaces both account files. It leaves the folder's
// other files alone.
TEST_F(BusinessWorkspaces, CompletingGoogleReplacesTheAccountFilesAndKeepsTheRest) {
  put(kAdaFolder + "/owner.json", kOwnerText);
  put(kAdaFolder + "/registration.json", kProfileText);
  put(kAdaFolder + "/bookings.db", "db");

  ASSERT_TRUE(complete_google_workspace(session_, new_account("ada@example.com", "new password"),
                                        {"Ada", "New Studio", "Nails", "1"}, clock_));

  expect_signed_in(ada(), true);
  const Account owner = owner_in(ada());
  // A salt different from the stored known salt shows owner.json was rewritten, not merely
  // re-verified.
  EXPECT_NE(owner.salt, testing_support::kKnownSalt);
  EXPECT_EQ(verify_password(owner, "new password"), true);
  EXPECT_EQ(profile_in(ada()).details, (BusinessDetails{"Ada", "New Studio", "Nails", "1"}));
  EXPECT_EQ(read_file(ada() / "bookings.db"), "db");
}

// Everything is checked before anything is made: a refusal leaves no folder.
struct RefusedCase {
  const char* label;
  std::string email;
  std::string password;
  BusinessDetails details;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class RefusedOnboarding : public BusinessWorkspaces,
                          public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOnboarding, MakesNoFolderAndKeepsTheSession) {
  const RefusedCase& c = GetParam();
  // The check on the details, the password length and the e-mail each have their own message.
  Status done = complete_google_workspace(session_, new_account(c.email, c.password), c.details, clock_);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(), c.error);
  // The root stays empty, without even a businesses folder.
  EXPECT_EQ(tree_of(root()), Tree{});
  expect_signed_out();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOnboarding,
    testing::Values(RefusedCase{"blank business", "ada@example.com", kKnownPassword,
                                {"Ada", " ", "Hair", ""}, kCheckDetailsText},
                    RefusedCase{"short password", "ada@example.com", "short",
                                {"Ada", "Studio", "Hair", ""}, kPasswordLengthText},
                    RefusedCase{"bad e-mail", "ada@example", kKnownPassword,
                                {"Ada", "Studio", "Hair", ""}, kInvalidEmailText}));

TEST_F(BusinessWorkspaces, AFailedSecondFileLeavesNoFolderAndNothingStaged) {
  // The profile cannot be stored (text that is not UTF-8) after owner.json
  // was already written into the staged folder.
  Status opened = open_cloud_workspace(session_, "ada@example.com", new_account("ada@example.com", kKnownPassword), "Ada \xff",
                                       std::nullopt, std::nullopt, clock_);

  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().text(), kInvalidUtf8Text);
  // The businesses folder made on the way remains. The staged folder that already held owner.json
  // is removed, and Ada's folder never appears.
  EXPECT_EQ(tree_of(root()), (Tree{{"businesses", "<folder>"}}));
  expect_signed_out();
}

TEST_F(BusinessWorkspaces, ABusinessesEntryThatIsAFileStopsBeforeAnythingIsMade) {
  // A plain file takes the place of the businesses folder.
  put("businesses", "a file");
  Status opened = open_google_workspace(session_, "ada@example.com", google_only_account("ada@example.com"), "Ada", clock_);
  ASSERT_FALSE(opened.has_value());
  // Stopped by the look-up, which names where it could not look.
  EXPECT_EQ(opened.error().text(),
            at_path(std::string(kReadFailedPrefix) + "Not a directory", ada()));
  // The blocking file is left as it was.
  EXPECT_EQ(tree_of(root()), (Tree{{"businesses", "a file"}}));
}

// Calls create_business_workspace directly with a target folder that already exists. This stands
// for a folder that appeared after the look-up.
TEST_F(BusinessWorkspaces, AFolderThatAppearedMeanwhileIsNotReplaced) {
  fs::create_directories(ada());
  const Account account{"ada@example.com", testing_support::kKnownSalt,
                        testing_support::kKnownHash};
  const Registration profile{{"Ada", "Studio", "Hair", ""}, "ada@example.com", 1};

  Status created = create_business_workspace(root(), ada(), account, profile);

  ASSERT_FALSE(created.has_value());
  // The failure reason after the prefix is the system's "File exists" message.
  EXPECT_EQ(created.error().text(), std::string(kCreateWorkspaceFailedPrefix) + "File exists");
  // The existing empty folder is kept and nothing is written into it.
  EXPECT_EQ(tree_of(root()), (Tree{{"businesses", "<folder>"}, {kAdaFolder, "<folder>"}}));
}

}  // namespace
}  // namespace orvane
