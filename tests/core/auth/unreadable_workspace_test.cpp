// A data folder that cannot be read: whatever stops a sign-in, a status or
// the look-up of a workspace says what happened and names the place, and
// never passes for a wrong password or a missing account. Modes stop an
// ordinary user only, so those cases run as one (support/ordinary_user_text.h);
// a file where a folder belongs fails the read for root too.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "auth/business_workspaces.h"
#include "auth/owner_session.h"
#include "auth/password_hash.h"
#include "core/app/folder_fixture.h"
#include "core/auth/known_accounts.h"
#include "core/auth/test_clock.h"
#include "files/json_file.h"
#include "files/path_text.h"
#include "support/ordinary_user_text.h"

namespace orvane {
// Named, as its helpers share a unity build with the other suites.
namespace unreadable_workspace_test {
namespace {

namespace fs = std::filesystem;
using testing_support::account_record;
using testing_support::kKnownPassword;
using testing_support::TempFolder;
using testing_support::TestClock;
using testing_support::write_file;

constexpr const char* kAda = "ada@example.com";
// SHA-256 of "ada@example.com".
const std::string kAdaFolder =
    "businesses/b5fc85e55755f9e0d030a10ab4429b6b2944855f9a0d60077fe832becbc41d72";

template <class T>
std::string error_or(const Result<T>& result, const std::string& success) {
  return result ? success : result.error().text();
}

// A local sign-in with the right password, as auth_login runs it.
std::string sign_in(OwnerSession& session) {
  TestClock clock;
  Result<SignInAttempt> attempt = begin_sign_in(session, kAda, clock);
  if (!attempt) return attempt.error().text();
  const Result<bool> verified = verify_password(attempt->account, kKnownPassword);
  return error_or(finish_sign_in(session, *attempt, verified, clock), "signed in");
}

std::string status(OwnerSession& session) {
  return error_or(auth_status_of(session), "status answered");
}

// The check before a registration or a portal sign-up.
std::string registration_check(OwnerSession& session) {
  return error_or(ensure_no_local_login(session, kAda), "no local login");
}

// The portal and Google sign-ins.
std::string open_existing(OwnerSession& session) {
  return error_or(open_existing_workspace(session, kAda, false), "looked up");
}

std::string google_check(OwnerSession& session) {
  return error_or(has_local_workspace(session, kAda), "looked up");
}

enum class Runner { kThisProcess, kOrdinaryUser };

struct UnreadableCase {
  const char* name;
  // Spoils the data folder that holds Ada's complete workspace.
  std::function<void(const fs::path& root)> spoil;
  Runner runner;
  std::function<std::string(OwnerSession&)> operation;
  const char* system_text;
  std::string named;  // below the data folder; "" for the data folder itself
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

void no_access(const fs::path& path) { ASSERT_EQ(::chmod(path.c_str(), 0), 0); }

void businesses_unreadable(const fs::path& root) { no_access(root / "businesses"); }
void business_folder_unreadable(const fs::path& root) { no_access(root / kAdaFolder); }
void data_folder_unreadable(const fs::path& root) { no_access(root); }
void businesses_a_file(const fs::path& root) {
  fs::remove_all(root / "businesses");
  write_file(root / "businesses", "not a folder");
}
void owner_file_a_folder(const fs::path& root) {
  fs::remove(root / kAdaFolder / "owner.json");
  fs::create_directory(root / kAdaFolder / "owner.json");
}

class UnreadableWorkspace : public testing::TestWithParam<UnreadableCase> {
 protected:
  UnreadableWorkspace() {
    write_file(root() / kAdaFolder / "owner.json", account_record(kAda).dump());
    write_file(root() / kAdaFolder / "registration.json",
               registration_to_json(Registration{{"Ada", "Studio", "Hair", ""}, kAda, 1}).dump());
  }
  ~UnreadableWorkspace() override {
    // The folder is removed afterwards, also by a user whom a mode stops.
    for (const fs::path& path : {root(), root() / "businesses", root() / kAdaFolder}) {
      ::chmod(path.c_str(), 0700);
    }
  }

  fs::path root() const { return data_.path() / "data"; }

  TempFolder data_;
};

TEST_P(UnreadableWorkspace, SaysWhatStoppedTheReadAndWhere) {
  const UnreadableCase& c = GetParam();
  OwnerSession session = signed_out_session(root());
  c.spoil(root());
  auto run = [&] { return c.operation(session); };

  const std::string text = c.runner == Runner::kOrdinaryUser
                               ? testing_support::text_as_ordinary_user(data_.path(), run)
                               : run();

  const fs::path named = c.named.empty() ? root() : root() / c.named;
  EXPECT_EQ(text, at_path(kReadFailedPrefix + std::string(c.system_text), named));
  EXPECT_EQ(session.failed_attempts, 0) << "a read failure is not a wrong password";
}

constexpr const char* kDenied = "Permission denied";
constexpr const char* kNotAFolder = "Not a directory";
const std::string kOwnerFile = kAdaFolder + "/owner.json";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableWorkspace,
    testing::Values(
        UnreadableCase{"SignInBusinessesFolderUnreadable", businesses_unreadable,
                       Runner::kOrdinaryUser, sign_in, kDenied, kAdaFolder},
        UnreadableCase{"SignInBusinessesAFile", businesses_a_file, Runner::kThisProcess, sign_in,
                       kNotAFolder, kAdaFolder},
        UnreadableCase{"SignInBusinessFolderUnreadable", business_folder_unreadable,
                       Runner::kOrdinaryUser, sign_in, kDenied, kOwnerFile},
        UnreadableCase{"SignInOwnerFileAFolder", owner_file_a_folder, Runner::kThisProcess,
                       sign_in, "Is a directory", kOwnerFile},
        UnreadableCase{"SignInDataFolderUnreadable", data_folder_unreadable, Runner::kOrdinaryUser,
                       sign_in, kDenied, kAdaFolder},
        UnreadableCase{"StatusBusinessesFolderUnreadable", businesses_unreadable,
                       Runner::kOrdinaryUser, status, kDenied, "businesses"},
        UnreadableCase{"StatusDataFolderUnreadable", data_folder_unreadable,
                       Runner::kOrdinaryUser, status, kDenied, "owner.json"},
        UnreadableCase{"RegistrationBusinessesFolderUnreadable", businesses_unreadable,
                       Runner::kOrdinaryUser, registration_check, kDenied, kAdaFolder},
        UnreadableCase{"RegistrationBusinessesAFile", businesses_a_file, Runner::kThisProcess,
                       registration_check, kNotAFolder, kAdaFolder},
        UnreadableCase{"PortalSignInBusinessesFolderUnreadable", businesses_unreadable,
                       Runner::kOrdinaryUser, open_existing, kDenied, kAdaFolder},
        UnreadableCase{"PortalSignInBusinessesAFile", businesses_a_file, Runner::kThisProcess,
                       open_existing, kNotAFolder, kAdaFolder},
        UnreadableCase{"GoogleCheckBusinessesFolderUnreadable", businesses_unreadable,
                       Runner::kOrdinaryUser, google_check, kDenied, kOwnerFile},
        UnreadableCase{"GoogleCheckBusinessesAFile", businesses_a_file, Runner::kThisProcess,
                       google_check, kNotAFolder, kOwnerFile}),
    [](const auto& case_info) { return case_info.param.name; });

// A business without a folder of its own is still the legacy owner's look-up,
// and a sign-in for it a wrong one: only a folder that is not there counts as
// none.
TEST(UnreadableWorkspaceAbsent, AnEmailWithoutAFolderIsStillAWrongSignIn) {
  TempFolder data;
  OwnerSession session = signed_out_session(data.path());
  EXPECT_EQ(sign_in(session), kWrongCredentialsText);
  EXPECT_EQ(session.failed_attempts, 1);
}

}  // namespace
}  // namespace unreadable_workspace_test
}  // namespace orvane
