#include "auth/owner_session.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "auth/account.h"
#include "auth/account_files.h"
#include "auth/business_workspaces.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void reset_throttle(OwnerSession& session) {
  session.failed_attempts = 0;
  session.locked_until.reset();
}

bool anything_at(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::status(path, ignored));
}

// An owner.json in the data folder, or any entry in its "businesses" folder.
Result<bool> is_configured(const fs::path& root) {
  Result<std::optional<Account>> legacy_owner = read_owner_account(root);
  if (!legacy_owner) return fail(legacy_owner.error());
  if (*legacy_owner) return true;
  const fs::path businesses = root / kBusinessesFolderName;
  std::error_code error;
  if (!fs::is_directory(businesses, error)) return false;
  fs::directory_iterator entries(businesses, error);
  if (error) return fail(error.message());
  return entries != fs::directory_iterator();
}

Status replace_owner_password(OwnerSession& session, const Account& owner,
                              std::string_view current, std::string_view next,
                              const Clock& clock) {
  Result<bool> verified = verify_password(owner, current);
  if (!verified) return fail(verified.error());
  if (!*verified) return fail(record_failed_sign_in(session, clock));
  Result<Account> renewed = new_account(*session.signed_in_email, next);
  if (!renewed) return fail(renewed.error());
  return write_owner_account(session.workspace_dir / kOwnerFileName, *renewed);
}

Status replace_login_password(OwnerSession& session, std::string_view current,
                              std::string_view next, const Clock& clock) {
  Result<std::vector<Account>> logins = read_logins(session.workspace_dir);
  if (!logins) return fail(logins.error());
  auto login = std::find_if(logins->begin(), logins->end(), [&](const Account& entry) {
    return entry.email == *session.signed_in_email;
  });
  if (login == logins->end()) return fail(kLoginMissingText);
  Result<bool> verified = verify_password(*login, current);
  if (!verified) return fail(verified.error());
  if (!*verified) return fail(record_failed_sign_in(session, clock));
  Result<Account> renewed = new_account(*session.signed_in_email, next);
  if (!renewed) return fail(renewed.error());
  *login = std::move(*renewed);
  return write_logins(session.workspace_dir / kLoginsFileName, *logins);
}

}  // namespace

bool locked_out(const OwnerSession& session, const Clock& clock) {
  return session.locked_until && clock.monotonic_now() < *session.locked_until;
}

Result<fs::path> require_signed_in(const OwnerSession& session) {
  if (!session.signed_in_email) return fail(kSignInRequiredText);
  return session.workspace_dir;
}

Status sign_in_local(OwnerSession& session, std::string_view email, std::string_view password,
                     const Clock& clock) {
  if (locked_out(session, clock)) return fail(kTooManyAttemptsText);
  const std::string normalized = normalize_email(email);
  if (session.signed_in_email) return fail(kSignOutFirstText);

  fs::path folder = business_folder(session.root_dir, normalized);
  if (!anything_at(folder)) folder = session.root_dir;
  Result<std::optional<Account>> account = find_login(folder, normalized);
  if (!account) return fail(account.error());
  if (!*account) return fail(record_failed_sign_in(session, clock));
  Result<bool> verified = verify_password(**account, password);
  if (!verified) return fail(verified.error());
  if (!*verified) return fail(record_failed_sign_in(session, clock));

  open_workspace(session, folder, std::move((*account)->email), false);
  return {};
}

std::string record_failed_sign_in(OwnerSession& session, const Clock& clock) {
  session.failed_attempts = static_cast<std::uint8_t>(session.failed_attempts + 1);
  if (session.failed_attempts >= kFailuresBeforeLockOut) {
    session.failed_attempts = 0;
    session.locked_until = clock.monotonic_now() + kLockOutDuration;
  }
  return kWrongCredentialsText;
}

Status register_local_owner(OwnerSession& session, std::string_view email,
                            std::string_view password, const BusinessDetails& details,
                            const Clock& clock) {
  if (session.signed_in_email) return fail(kSignOutBeforeRegisteringText);
  Result<BusinessDetails> cleaned = clean_business_details(details);
  if (!cleaned) return fail(cleaned.error());
  Result<Account> account = new_account(email, password);
  if (!account) return fail(account.error());

  if (Status free = ensure_no_local_login(session, account->email); !free) return free;
  const fs::path folder = business_folder(session.root_dir, account->email);

  const std::optional<std::uint64_t> now = seconds_since_epoch(clock);
  if (!now) return fail(kCheckClockText);
  const Registration profile{std::move(*cleaned), account->email, *now};
  return create_business_workspace(session.root_dir, folder, *account, profile);
}

Status change_password(OwnerSession& session, std::string_view current, std::string_view next,
                       const Clock& clock) {
  if (!session.signed_in_email) return fail(kSignInRequiredText);
  if (session.signed_in_with_google) return fail(kGooglePasswordText);
  if (locked_out(session, clock)) return fail(kTooManyAttemptsText);
  Result<std::optional<Account>> owner = read_owner_account(session.workspace_dir);
  if (!owner) return fail(owner.error());
  if (!*owner) return fail(kOwnerMissingText);

  Status changed = (*owner)->email == *session.signed_in_email
                       ? replace_owner_password(session, **owner, current, next, clock)
                       : replace_login_password(session, current, next, clock);
  if (!changed) return changed;
  reset_throttle(session);
  return {};
}

Status ensure_no_local_login(const OwnerSession& session, std::string_view email) {
  const std::string normalized = normalize_email(email);
  if (anything_at(business_folder(session.root_dir, normalized))) {
    return fail(kAlreadyRegisteredText);
  }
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
  session.workspace_dir = session.root_dir;
}

void open_workspace(OwnerSession& session, const fs::path& folder, std::string email,
                    bool with_google) {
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
  session.profile_picture = ProfilePicture{normalize_email(email), std::move(*picture)};
}

Result<json> auth_status_of(const OwnerSession& session) {
  Result<bool> configured = is_configured(session.root_dir);
  if (!configured) return fail(configured.error());
  Result<std::optional<Registration>> profile = read_business_profile(session);
  if (!profile) return fail(profile.error());

  const bool signed_in = session.signed_in_email.has_value();
  const bool with_google = signed_in && session.signed_in_with_google;
  json picture = nullptr;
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
