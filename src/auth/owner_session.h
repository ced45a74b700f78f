// The owner session's operations: the guard that every workspace command
// uses, local sign-in with its throttle, registration of a local owner,
// password change, sign-out and the owner status.
//
// Every operation expects its caller to hold the session lock (the session
// is reached through lock_state). Those that hash a password (sign_in_local,
// register_local_owner, change_password) take tens of milliseconds on
// purpose: call them from worker threads, never from the main thread.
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

inline constexpr std::uint8_t kFailuresBeforeLockOut = 5;
inline constexpr std::chrono::seconds kLockOutDuration{30};

// The session guard: the open workspace folder when an owner is signed in,
// kSignInRequiredText otherwise. Changes nothing.
Result<std::filesystem::path> require_signed_in(const OwnerSession& session);

// The lock-out check: true while a lock-out runs. Counts nothing.
bool locked_out(const OwnerSession& session, const Clock& clock);

// Signs in with the account that `email` finds in its business folder, or
// in the data folder itself (the legacy single owner) when that business has
// no folder. Refused during a lock-out and while anyone is signed in.
Status sign_in_local(OwnerSession& session, std::string_view email, std::string_view password,
                     const Clock& clock);

// Counts one failure towards the lock-out; answers kWrongCredentialsText,
// also for the failure that starts a lock-out.
std::string record_failed_sign_in(OwnerSession& session, const Clock& clock);

// Creates the business folder of a new local owner with owner.json and
// registration.json; the session stays signed out. Refused while anyone is
// signed in and for an e-mail that already has a folder or is the legacy
// single owner's.
Status register_local_owner(OwnerSession& session, std::string_view email,
                            std::string_view password, const BusinessDetails& details,
                            const Clock& clock);

// kAlreadyRegisteredText when `email` (normalised here) already has a
// business folder or is a login of the legacy single owner; the reader's
// text when the legacy files cannot be read. Changes nothing.
Status ensure_no_local_login(const OwnerSession& session, std::string_view email);

// Replaces the signed-in owner's (or login's) password after checking the
// current one; a wrong current password counts towards the lock-out.
Status change_password(OwnerSession& session, std::string_view current, std::string_view next,
                       const Clock& clock);

// Signed out with the data folder open, any pending Google setup forgotten;
// the throttle is kept.
void sign_out(OwnerSession& session);

// Opens `folder` as signed in by `email` and resets the throttle; the profile
// picture is kept. For the operations that open a workspace.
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
