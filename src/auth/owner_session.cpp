/*
 * Carries out the owner session's state changes: local sign-in with its throttle, local
 * registration, password change, sign-out, opening a workspace and the status record. Sign-in and
 * password change are split in two. A begin step reads the account under the lock. A finish step
 * reads it again through find_sign_in or find_password_change and compares the two with
 * same_attempt or same_change before committing, so an account that changed while the hash ran is
 * refused with kAccountChangedText. The throttle fields failed_attempts and locked_until are
 * shared by every e-mail.
 */
#include "auth/owner_session.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "auth/account.h"
#include "auth/account_files.h"
#include "auth/business_workspaces.h"
#include "files/folder_entries.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void reset_throttle(OwnerSession& session) {
  session.failed_attempts = 0;
  session.locked_until.reset();
}

// An owner.json in the data folder, or any entry in its "businesses" folder.
Result<bool> is_configured(const fs::path& root) {
  // A legacy owner.json answers true without looking at the businesses folder.
  Result<std::optional<Account>> legacy_owner = read_owner_account(root);
  if (!legacy_owner) return fail(legacy_owner.error());
  if (*legacy_owner) return true;
  const fs::path businesses = root / kBusinessesFolderName;
  Result<bool> present = entry_present(businesses);
  if (!present) return fail(present.error());
  std::error_code error;
  // A businesses entry that is not a directory, an empty directory, or one whose type cannot be
  // read (is_directory answers false on error) all count as not configured.
  if (!*present || !fs::is_directory(businesses, error)) return false;
  fs::directory_iterator entries(businesses, error);
  if (error) return fail(read_failure(error.value(), businesses));
  // One entry of any kind is enough, for example a single business folder.
  return entries != fs::directory_iterator();
}

// The account `email` (normalised) signs in with, and where; none when it
// has none.
Result<std::optional<SignInAttempt>> find_sign_in(const OwnerSession& session,
                                                  const std::string& email) {
  fs::path folder = business_folder(session.root_dir, email);
  // Only a business without a folder is the legacy owner's: a folder that
  // cannot be looked at is reported, never taken for a wrong password.
  Result<bool> has_folder = entry_present(folder);
  if (!has_folder) return fail(has_folder.error());
  // Example: with no businesses/<key> folder, the legacy owner's data folder is searched instead.
  if (!*has_folder) folder = session.root_dir;
  Result<std::optional<Account>> account = find_login(folder, email);
  if (!account) return fail(account.error());
  // No account for the e-mail answers none, which begin_sign_in counts as a failure.
  if (!*account) return std::nullopt;
  return SignInAttempt{email, std::move(folder), std::move(**account)};
}

bool same_attempt(const SignInAttempt& found, const SignInAttempt& checked) {
  // The e-mails are not compared, since both lookups used the same one.
  return found.folder == checked.folder && found.account == checked.account;
}

// The account whose password the signed-in e-mail changes: owner.json's
// when it is the owner's, else its entry in the logins.
Result<PasswordChange> find_password_change(const OwnerSession& session) {
  Result<std::optional<Account>> owner = read_owner_account(session.workspace_dir);
  if (!owner) return fail(owner.error());
  // owner.json must exist even when a login's password changes.
  if (!*owner) return fail(kOwnerMissingText);
  PasswordChange change{*session.signed_in_email, session.workspace_dir, false, {}};
  // Compared exactly against the signed-in e-mail; any other e-mail is sought among the logins.
  if ((*owner)->email == change.email) {
    change.of_owner = true;
    change.account = std::move(**owner);
    return change;
  }
  Result<std::vector<Account>> logins = read_logins(session.workspace_dir);
  if (!logins) return fail(logins.error());
  auto login = std::find_if(logins->begin(), logins->end(),
                            [&](const Account& entry) { return entry.email == change.email; });
  if (login == logins->end()) return fail(kLoginMissingText);
  change.account = std::move(*login);
  return change;
}

bool same_change(const PasswordChange& found, const PasswordChange& checked) {
  return found.folder == checked.folder && found.of_owner == checked.of_owner &&
         found.account == checked.account;
}

Status write_password(const PasswordChange& change, const Account& renewed) {
  if (change.of_owner) return write_owner_account(change.folder / kOwnerFileName, renewed);
  Result<std::vector<Account>> logins = read_logins(change.folder);
  if (!logins) return fail(logins.error());
  // Rereads the logins and rewrites the whole list. Every entry with the e-mail gets the renewed
  // account, so duplicates are all replaced.
  for (Account& login : *logins) {
    if (login.email == change.email) login = renewed;
  }
  return write_logins(change.folder / kLoginsFileName, *logins);
}

}  // namespace

bool locked_out(const OwnerSession& session, const Clock& clock) {
  // Uses the monotonic clock, so changing the wall clock cannot shorten a lock-out. An expired
  // locked_until stays set but no longer locks.
  return session.locked_until && clock.monotonic_now() < *session.locked_until;
}

Result<fs::path> require_signed_in(const OwnerSession& session) {
  if (!session.signed_in_email) return fail(kSignInRequiredText);
  return session.workspace_dir;
}

Result<SignInAttempt> begin_sign_in(OwnerSession& session, std::string_view email,
                                    const Clock& clock) {
  // The lock-out is checked before sign-in state, so a locked-out caller sees
  // kTooManyAttemptsText.
  if (locked_out(session, clock)) return fail(kTooManyAttemptsText);
  if (session.signed_in_email) return fail(kSignOutFirstText);
  Result<std::optional<SignInAttempt>> attempt = find_sign_in(session, normalize_email(email));
  if (!attempt) return fail(attempt.error());
  // An unknown e-mail counts towards the lock-out and answers the same text as a wrong password.
  if (!*attempt) return fail(record_failed_sign_in(session, clock));
  return std::move(**attempt);
}

Status finish_sign_in(OwnerSession& session, const SignInAttempt& attempt,
                      const Result<bool>& verified, const Clock& clock) {
  if (locked_out(session, clock)) return fail(kTooManyAttemptsText);
  if (session.signed_in_email) return fail(kSignOutFirstText);
  // Looks the account up again with the attempt's normalised e-mail. A folder made or removed, or
  // an account rewritten while the hash ran, gives kAccountChangedText before the hash result is
  // used.
  Result<std::optional<SignInAttempt>> now = find_sign_in(session, attempt.email);
  if (!now) return fail(now.error());
  if (!*now || !same_attempt(**now, attempt)) return fail(kAccountChangedText);
  // A failed hash is reported without counting a failure.
  if (!verified) return fail(verified.error());
  if (!*verified) return fail(record_failed_sign_in(session, clock));
  open_workspace(session, attempt.folder, attempt.account.email, false);
  return {};
}

std::string record_failed_sign_in(OwnerSession& session, const Clock& clock) {
  // Example: the fifth failure in a row reaches kFailuresBeforeLockOut, puts the counter back to 0
  // and locks until now plus 30 seconds. Because the counter resets at 5, the uint8 never wraps.
  session.failed_attempts = static_cast<std::uint8_t>(session.failed_attempts + 1);
  if (session.failed_attempts >= kFailuresBeforeLockOut) {
    session.failed_attempts = 0;
    session.locked_until = clock.monotonic_now() + kLockOutDuration;
  }
  return kWrongCredentialsText;
}

Result<BusinessDetails> begin_registration(const OwnerSession& session,
                                           const BusinessDetails& details) {
  if (session.signed_in_email) return fail(kSignOutBeforeRegisteringText);
  return clean_business_details(details);
}

Status finish_registration(OwnerSession& session, const Result<Account>& account,
                           const BusinessDetails& cleaned, const Clock& clock) {
  // Checked again because the lock was released while the account was hashed.
  if (session.signed_in_email) return fail(kSignOutBeforeRegisteringText);
  if (!account) return fail(account.error());
  // Refuses an e-mail whose business folder appeared meanwhile, or one that is a legacy login.
  if (Status free = ensure_no_local_login(session, account->email); !free) return free;
  const fs::path folder = business_folder(session.root_dir, account->email);

  const std::optional<std::uint64_t> now = seconds_since_epoch(clock);
  // Unlike the portal and Google paths, which store 0, registration refuses a clock before 1970.
  if (!now) return fail(kCheckClockText);
  const Registration profile{cleaned, account->email, *now};
  return create_business_workspace(session.root_dir, folder, *account, profile);
}

Result<PasswordChange> begin_password_change(const OwnerSession& session, const Clock& clock) {
  if (!session.signed_in_email) return fail(kSignInRequiredText);
  // A Google sign-in is refused before the lock-out is checked.
  if (session.signed_in_with_google) return fail(kGooglePasswordText);
  if (locked_out(session, clock)) return fail(kTooManyAttemptsText);
  return find_password_change(session);
}

Result<std::optional<Account>> renew_password(const PasswordChange& change,
                                              std::string_view current, std::string_view next) {
  // Runs without the lock. A wrong current password answers none, so finish_password_change can
  // count it under the lock.
  Result<bool> verified = verify_password(change.account, current);
  if (!verified) return fail(verified.error());
  if (!*verified) return std::nullopt;
  Result<Account> renewed = new_account(change.email, next);
  if (!renewed) return fail(renewed.error());
  return std::move(*renewed);
}

Status finish_password_change(OwnerSession& session, const PasswordChange& change,
                              const Result<std::optional<Account>>& renewed, const Clock& clock) {
  if (!session.signed_in_email) return fail(kSignInRequiredText);
  if (locked_out(session, clock)) return fail(kTooManyAttemptsText);
  // Cheap session checks come first: signing out, signing in as someone else, or switching to
  // Google meanwhile is refused before any file is reread.
  if (*session.signed_in_email != change.email || session.workspace_dir != change.folder ||
      session.signed_in_with_google) {
    return fail(kAccountChangedText);
  }
  Result<PasswordChange> now = find_password_change(session);
  if (!now) return fail(now.error());
  if (!same_change(*now, change)) return fail(kAccountChangedText);
  // The account check comes before the hash result, so a changed account is reported and never
  // counted as a wrong password.
  if (!renewed) return fail(renewed.error());
  if (!*renewed) return fail(record_failed_sign_in(session, clock));
  if (Status written = write_password(change, **renewed); !written) return written;
  // The throttle is reset only after the write succeeds.
  reset_throttle(session);
  return {};
}

Status ensure_no_local_login(const OwnerSession& session, std::string_view email) {
  const std::string normalized = normalize_email(email);
  // Looks in the same two places as find_sign_in: the business folder, then the legacy files in
  // the data folder.
  Result<bool> has_folder = entry_present(business_folder(session.root_dir, normalized));
  if (!has_folder) return fail(has_folder.error());
  if (*has_folder) return fail(kAlreadyRegisteredText);
  Result<std::optional<Account>> legacy = find_login(session.root_dir, normalized);
  if (!legacy) return fail(legacy.error());
  if (*legacy) return fail(kAlreadyRegisteredText);
  return {};
}

void sign_out(OwnerSession& session) {
  session.signed_in_email.reset();
  session.google_setup_email.reset();
  session.signed_in_with_google = false;
  session.profile_picture.reset();
  // While signed out, workspace_dir holds the data folder.
  session.workspace_dir = session.root_dir;
}

void open_workspace(OwnerSession& session, const fs::path& folder, std::string email,
                    bool with_google) {
  // The leftovers are removed before any session field changes.
  remove_temp_and_staged_leftovers(folder);
  session.workspace_dir = folder;
  session.signed_in_email = std::move(email);
  session.signed_in_with_google = with_google;
  reset_throttle(session);
}

void set_profile_picture(OwnerSession& session, std::string_view email,
                         std::optional<std::string> picture) {
  if (!picture) {
    session.profile_picture.reset();
    return;
  }
  // Stored under the normalised e-mail so that auth_status_of can match it against
  // signed_in_email.
  session.profile_picture = ProfilePicture{normalize_email(email), std::move(*picture)};
}

Result<json> auth_status_of(const OwnerSession& session) {
  // Both reads happen before the record is built, and either failure fails the whole record.
  Result<bool> configured = is_configured(session.root_dir);
  if (!configured) return fail(configured.error());
  Result<std::optional<Registration>> profile = read_business_profile(session);
  if (!profile) return fail(profile.error());

  const bool signed_in = session.signed_in_email.has_value();
  const bool with_google = signed_in && session.signed_in_with_google;
  json picture = nullptr;
  // A picture stored for another e-mail is not shown, for example after that owner signed out and
  // someone else signed in.
  if (with_google && session.profile_picture &&
      session.profile_picture->email == *session.signed_in_email) {
    picture = session.profile_picture->picture;
  }
  return json{{"configured", *configured},
              {"signedIn", signed_in},
              {"canChangePassword", signed_in && !session.signed_in_with_google},
              {"profile", *profile ? json(registration_to_json(**profile)) : json(nullptr)},
              {"profilePicture", std::move(picture)}};
}

}  // namespace orvane
