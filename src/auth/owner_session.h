// The owner session's operations: the guard that every workspace command
// uses, local sign-in with its throttle, registration of a local owner,
// password change, sign-out and the owner status.
//
// Every operation expects its caller to hold the session lock that guards
// the OwnerSession. A sign-in, a registration and a password
// change hash a password, which takes tens of milliseconds on purpose: each
// is split into steps so that the hash runs on a worker thread without the
// lock, and the main thread is never held up by it.
//
// Throttle: one counter for the whole process, whatever e-mail is typed. The
// fifth failure in a row locks sign-in and password change for 30 seconds of
// the monotonic clock; the counter then starts again at 0. A successful
// sign-in or password change, and opening a workspace, reset it; signing out
// does not. On any failure the session is left as it was apart from the
// throttle.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/account.h"
#include "auth/business_profile.h"
#include "auth/owner_session_state.h"
#include "base/clock.h"
#include "base/result.h"

namespace orvane {

inline constexpr const char* kSignInRequiredText = "Please sign in to your workspace.";
inline constexpr const char* kTooManyAttemptsText = "Too many attempts. Please wait 30 seconds.";
inline constexpr const char* kWrongCredentialsText = "Email or password is incorrect.";
inline constexpr const char* kSignOutFirstText = "Sign out before changing accounts.";
inline constexpr const char* kSignOutBeforeRegisteringText =
    "Sign out before registering another business.";
inline constexpr const char* kAlreadyRegisteredText =
    "This email already has a local login. Choose Sign in.";
inline constexpr const char* kCheckClockText = "Check your device clock.";
inline constexpr const char* kGooglePasswordText =
    "Password changes are unavailable while signed in with Google. Manage your Google password "
    "in your Google Account.";
inline constexpr const char* kOwnerMissingText = "Owner account is missing.";
inline constexpr const char* kLoginMissingText = "Login is missing.";
inline constexpr const char* kAccountChangedText =
    "Your account changed while this was being checked. Please try again.";

inline constexpr std::uint8_t kFailuresBeforeLockOut = 5;
inline constexpr std::chrono::seconds kLockOutDuration{30};

// The session guard: the open workspace folder when an owner is signed in,
// kSignInRequiredText otherwise. Changes nothing.
Result<std::filesystem::path> require_signed_in(const OwnerSession& session);

// The lock-out check: true while a lock-out runs. Counts nothing.
bool locked_out(const OwnerSession& session, const Clock& clock);

// The steps below hash a password without the session lock, so that other
// commands keep going meanwhile: a begin step under the lock reads what the
// hash needs, the hash runs with the lock released, and a finish step under
// the lock again checks that nothing it relied on has changed before it
// commits. The throttle is checked again when finishing: a lock-out that
// began meanwhile refuses the attempt, and failures are counted there.

// A local sign-in: the account that `email` finds in its business folder, or
// in the data folder itself (the legacy single owner) when that business has
// no folder.
struct SignInAttempt {
  std::string email;  // normalised
  std::filesystem::path folder;
  Account account;
};

// Refused during a lock-out and while anyone is signed in; an e-mail without
// an account counts as a failure.
Result<SignInAttempt> begin_sign_in(OwnerSession& session, std::string_view email,
                                    const Clock& clock);

// Signs in when `verified` (verify_password of the attempt's account, run
// without the lock) holds; a wrong password counts as a failure.
// kAccountChangedText when the account is no longer the one checked.
Status finish_sign_in(OwnerSession& session, const SignInAttempt& attempt,
                      const Result<bool>& verified, const Clock& clock);

// Counts one failure towards the lock-out; answers kWrongCredentialsText,
// also for the failure that starts a lock-out.
std::string record_failed_sign_in(OwnerSession& session, const Clock& clock);

// Registration of a new local owner: the business folder with owner.json and
// registration.json; the session stays signed out. begin_registration answers
// the cleaned details, refusing while anyone is signed in; the account is
// new_account(email, password), made without the lock. finish_registration
// refuses an e-mail that already has a folder or is the legacy single owner's.
Result<BusinessDetails> begin_registration(const OwnerSession& session,
                                           const BusinessDetails& details);
Status finish_registration(OwnerSession& session, const Result<Account>& account,
                           const BusinessDetails& cleaned, const Clock& clock);

// kAlreadyRegisteredText when `email` (normalised here) already has a
// business folder or is a login of the legacy single owner; the reader's
// text when the legacy files cannot be read. Changes nothing.
Status ensure_no_local_login(const OwnerSession& session, std::string_view email);

// A change of the signed-in owner's (or login's) password. Refused when
// nobody is signed in, for a Google sign-in and during a lock-out.
struct PasswordChange {
  std::string email;  // the signed-in e-mail
  std::filesystem::path folder;
  bool of_owner = false;  // owner.json's account; otherwise a login's
  Account account;        // as read when the change began
};
Result<PasswordChange> begin_password_change(const OwnerSession& session, const Clock& clock);

// Without the lock: the account with `next` when `current` is the account's
// password, none when it is not, or the text of the first failure.
Result<std::optional<Account>> renew_password(const PasswordChange& change,
                                              std::string_view current, std::string_view next);

// Writes the renewed account and resets the throttle; none (a wrong current
// password) counts as a failure. kAccountChangedText when the session or the
// account is no longer the one checked.
Status finish_password_change(OwnerSession& session, const PasswordChange& change,
                              const Result<std::optional<Account>>& renewed, const Clock& clock);

// Signed out with the data folder open, any pending Google setup forgotten;
// the throttle is kept.
void sign_out(OwnerSession& session);

// Opens `folder` as signed in by `email` and resets the throttle; the profile
// picture is kept. For the operations that open a workspace. The leftovers
// of writes killed before they finished are removed from the folder first
// (remove_temp_and_staged_leftovers, as the legacy owner's workspace is the
// data folder, where new businesses are staged; under the session lock none
// of its writes runs); one that cannot be removed stays and does not stop
// the opening.
void open_workspace(OwnerSession& session, const std::filesystem::path& folder, std::string email,
                    bool with_google);

// Stores `picture` for the normalised `email`, or clears the stored picture
// when there is none.
void set_profile_picture(OwnerSession& session, std::string_view email,
                         std::optional<std::string> picture);

// The owner status record: configured, signedIn, canChangePassword, profile
// (the open workspace's registration.json or null) and profilePicture.
Result<nlohmann::json> auth_status_of(const OwnerSession& session);

}  // namespace orvane
