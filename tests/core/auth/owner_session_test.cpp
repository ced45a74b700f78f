// The parts of the owner session that no account command reaches on its
// own: the guard, the profile picture rules of the status record and what
// "configured" counts. The commands themselves are tested through the
// dispatcher in tests/core/app.
#include "auth/owner_session.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "core/auth/known_accounts.h"
#include "core/auth/test_clock.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::account_record;
using testing_support::TempFolder;
using testing_support::TestClock;
using testing_support::write_file;

class OwnerSessionTest : public testing::Test {
 protected:
  // The session starts signed out at the temporary root.
  OwnerSessionTest() : session_(signed_out_session(root_.path())) {}

  void sign_in(const std::string& email, bool with_google) {
    // Opens the folder through open_workspace alone, without any account files on disk.
    open_workspace(session_, root_.path() / "ada", email, with_google);
  }
  // value() throws, failing the test, if the status record cannot be built.
  json status() const { return auth_status_of(session_).value(); }

  TempFolder root_;
  TestClock clock_;
  OwnerSession session_;
};

TEST_F(OwnerSessionTest, TheGuardAnswersTheOpenFolderOnlyWhenSignedIn) {
  // While signed out, the guard refuses with kSignInRequiredText. Once signed in, it answers the
  // workspace folder.
  Result<fs::path> guarded = require_signed_in(session_);
  ASSERT_FALSE(guarded.has_value());
  EXPECT_EQ(guarded.error().text(), kSignInRequiredText);

  sign_in("ada@example.com", false);
  EXPECT_EQ(require_signed_in(session_), root_.path() / "ada");

  sign_out(session_);
  EXPECT_FALSE(require_signed_in(session_).has_value());
  // Signing out returns the workspace to the root.
  EXPECT_EQ(session_.workspace_dir, root_.path());
}

TEST_F(OwnerSessionTest, SigningOutKeepsTheLockOutAndClearsThePicture) {
  for (int i = 0; i < kFailuresBeforeLockOut; ++i) record_failed_sign_in(session_, clock_);
  sign_in("ada@example.com", true);
  session_.failed_attempts = 2;
  const auto locked_until = clock_.monotonic_now() + kLockOutDuration;
  session_.locked_until = locked_until;
  set_profile_picture(session_, "ada@example.com", "data:image/png;base64,AA");

  sign_out(session_);

  // sign_out leaves the failure count and the lock-out in place, so signing out cannot lift a
  // lock-out.
  EXPECT_EQ(session_.failed_attempts, 2);
  EXPECT_EQ(session_.locked_until, std::optional(locked_until));
  EXPECT_FALSE(session_.profile_picture.has_value());
  EXPECT_FALSE(session_.signed_in_with_google);
  EXPECT_FALSE(session_.signed_in_email.has_value());
}

TEST_F(OwnerSessionTest, TheFifthFailureLocksAndRestartsTheCount) {
  // Every failure before the last one returns kWrongCredentialsText and sets no lock-out.
  for (int i = 1; i < kFailuresBeforeLockOut; ++i) {
    EXPECT_EQ(record_failed_sign_in(session_, clock_), kWrongCredentialsText);
    EXPECT_EQ(session_.locked_until, std::nullopt);
  }
  EXPECT_EQ(record_failed_sign_in(session_, clock_), kWrongCredentialsText);
  // The failure that reaches kFailuresBeforeLockOut sets the lock-out and starts the count again
  // from 0.
  EXPECT_EQ(session_.failed_attempts, 0);
  // The equality holds because the test clock does not move between the call and this check.
  EXPECT_EQ(session_.locked_until, std::optional(clock_.monotonic_now() + kLockOutDuration));
}

struct PictureCase {
  const char* label;
  // Set before sign-in, so the picture must survive open_workspace to be shown.
  std::optional<std::string> picture_email;  // absent: no picture stored
  std::string signed_in_email;
  bool with_google;
  bool shown;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.label; }

class ProfilePictureStatus : public OwnerSessionTest,
                             public testing::WithParamInterface<PictureCase> {};

TEST_P(ProfilePictureStatus, ShowsThePictureOnlyForTheGoogleOwnerItBelongsTo) {
  const PictureCase& c = GetParam();
  if (c.picture_email) set_profile_picture(session_, *c.picture_email, "data:pic");
  sign_in(c.signed_in_email, c.with_google);

  const json record = status();

  // The picture appears only for a Google sign-in whose normalised e-mail matches the picture's
  // e-mail. Otherwise profilePicture is null.
  EXPECT_EQ(record["profilePicture"], c.shown ? json("data:pic") : json(nullptr));
  // canChangePassword is true exactly when the sign-in was not with Google.
  EXPECT_EQ(record["canChangePassword"], !c.with_google);
}

// The first case stores the picture under a loosely typed e-mail. It is still shown, so the
// comparison normalises both addresses.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfilePictureStatus,
    testing::Values(
        PictureCase{"google, same e-mail typed loosely", " Ada@Example.com ", "ada@example.com",
                    true, true},
        PictureCase{"local sign-in of the same e-mail", "ada@example.com", "ada@example.com",
                    false, false},
        PictureCase{"google, another e-mail", "ben@example.com", "ada@example.com", true, false},
        PictureCase{"google, no picture", std::nullopt, "ada@example.com", true, false}));

TEST_F(OwnerSessionTest, SettingNoPictureClearsTheStoredOne) {
  set_profile_picture(session_, "ada@example.com", "data:pic");
  // Passing nullopt removes the picture rather than keeping the earlier one.
  set_profile_picture(session_, "ada@example.com", std::nullopt);
  EXPECT_FALSE(session_.profile_picture.has_value());
}

struct ConfiguredCase {
  const char* label;
  // Prepares the data folder before the status record is read.
  std::function<void(const fs::path& root)> arrange;
  bool configured;
};

void PrintTo(const ConfiguredCase& c, std::ostream* out) { *out << c.label; }

class Configured : public OwnerSessionTest, public testing::WithParamInterface<ConfiguredCase> {};

TEST_P(Configured, CountsALegacyOwnerOrAnyEntryUnderBusinesses) {
  GetParam().arrange(root_.path());
  EXPECT_EQ(status()["configured"], GetParam().configured);
}

// An empty businesses folder does not count as configured. Any entry under it, even an empty file,
// does. A businesses entry that is a file does not count. A legacy owner.json in the root counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Configured,
    testing::Values(
        ConfiguredCase{"nothing", [](const fs::path&) {}, false},
        ConfiguredCase{"empty businesses folder",
                       [](const fs::path& root) { fs::create_directories(root / "businesses"); },
                       false},
        ConfiguredCase{"a file under businesses",
                       [](const fs::path& root) { write_file(root / "businesses" / "x", ""); },
                       true},
        ConfiguredCase{"businesses is a file",
                       [](const fs::path& root) { write_file(root / "businesses", ""); }, false},
        ConfiguredCase{"legacy owner",
                       [](const fs::path& root) {
                         write_file(root / "owner.json", account_record("a@b.c").dump());
                       },
                       true}));

}  // namespace
}  // namespace orvane
