/*
 * Finds, creates and opens owner workspaces for portal and Google sign-ins. locate_workspace looks
 * for the e-mail's business folder first. Failing that, it checks whether the legacy owner.json in
 * the data folder has that e-mail, and otherwise names the business folder as still to be made.
 * New workspaces go through create_business_workspace, which writes owner.json and
 * registration.json into a staged folder and then moves that folder into place. Each open
 * operation calls open_workspace last, only after every earlier step has succeeded, so the session
 * changes only on success.
 */
#include "auth/business_workspaces.h"

#include <string>
#include <system_error>
#include <utility>

#include "auth/account_files.h"
#include "auth/owner_session.h"
#include "auth/password_hash.h"
#include "files/folder_entries.h"
#include "files/private_folders.h"
#include "files/staged_folder.h"
#include "text/unicode_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultOwnerName = "Workspace Owner";
constexpr const char* kDefaultBusinessName = "My Business";
constexpr const char* kDefaultCategory = "Appointments";
// Appended to the owner's name, so a name of "Ann" gives the business name "Ann's Bookings".
constexpr const char* kBookingsSuffix = "'s Bookings";
constexpr const char* kUnnamedOwnerPossessive = "My";
// Random bytes of the password nobody knows, for a Google-only account.
constexpr std::size_t kUnknownPasswordBytes = 32;

// Where an e-mail's workspace is: its business folder when that exists, the
// data folder when the legacy single owner has this e-mail, else the
// business folder still to be made.
struct WorkspaceLocation {
  // The business folder, or the data folder itself when the e-mail is the legacy owner's.
  fs::path folder;
  // False only when the business folder has still to be made; the legacy case is always true.
  bool exists;
};

// A missing owner.json answers false, while a read failure is passed up. The stored e-mail is
// fully lower-cased before the comparison, so one that differs from the normalised `email` only in
// case still matches.
Result<bool> is_legacy_owner(const fs::path& root, std::string_view email) {
  Result<std::optional<Account>> owner = read_owner_account(root);
  if (!owner) return fail(owner.error());
  return *owner && to_lower_full((*owner)->email) == email;
}

// Stops at the first entry that is absent or cannot be looked at, so `second` is checked only when
// `first` is there.
Result<bool> both_present(const fs::path& first, const fs::path& second) {
  Result<bool> present = entry_present(first);
  if (!present || !*present) return present;
  return entry_present(second);
}

// The business folder wins: when it exists, the legacy owner.json is not read at all. A failure to
// look or read is passed up rather than taken for absence.
Result<WorkspaceLocation> locate_workspace(const fs::path& root, std::string_view email) {
  fs::path folder = business_folder(root, email);
  Result<bool> has_folder = entry_present(folder);
  if (!has_folder) return fail(has_folder.error());
  if (*has_folder) return WorkspaceLocation{std::move(folder), true};
  Result<bool> legacy = is_legacy_owner(root, email);
  if (!legacy) return fail(legacy.error());
  if (*legacy) return WorkspaceLocation{root, true};
  return WorkspaceLocation{std::move(folder), false};
}

// owner.json is written first, so registration.json is written only after that write succeeded.
Status write_workspace_files(const fs::path& folder, const Account& account,
                             const Registration& profile) {
  if (Status written = write_owner_account(folder / kOwnerFileName, account); !written) {
    return written;
  }
  return write_registration(folder / kRegistrationFileName, profile);
}

// Before 1970 the profile keeps 0 rather than refusing.
std::uint64_t registration_time(const Clock& clock) {
  return seconds_since_epoch(clock).value_or(0);
}

// A blank or white-space-only name becomes kDefaultOwnerName.
std::string owner_name_or_default(std::string_view name) {
  std::string trimmed = trim_white_space(name);
  return trimmed.empty() ? kDefaultOwnerName : trimmed;
}

// Sign-in passes no business and gets kDefaultBusinessName. A business given but blank uses `name`
// as passed, untrimmed, plus the suffix; otherwise the trimmed business is used.
std::string cloud_business_name(std::string_view name, std::optional<std::string_view> business) {
  if (!business) return kDefaultBusinessName;
  std::string trimmed = trim_white_space(*business);
  if (trimmed.empty()) return std::string(name) + kBookingsSuffix;
  return trimmed;
}

std::string google_business_name(std::string_view name) {
  std::string trimmed = trim_white_space(name);
  return (trimmed.empty() ? kUnnamedOwnerPossessive : trimmed) + kBookingsSuffix;
}

// Makes the workspace of a new account when it does not exist yet, then
// opens it.
Status create_and_open(OwnerSession& session, const WorkspaceLocation& location,
                       const Account& account, const Registration& profile, bool with_google) {
  // Files are staged under the session's data folder; the session is touched only after this
  // succeeds.
  Status created =
      create_business_workspace(session.root_dir, location.folder, account, profile);
  if (!created) return created;
  open_workspace(session, location.folder, account.email, with_google);
  return {};
}

}  // namespace

Status create_business_workspace(const fs::path& root, const fs::path& folder,
                                 const Account& account, const Registration& profile) {
  // Makes the businesses folder first, so the staged folder has a parent to be moved into.
  if (Status made = make_private_folders(folder.parent_path()); !made) return made;
  Result<StagedFolder> staged = StagedFolder::create(root);
  if (!staged) return fail(staged.error());
  if (Status written = write_workspace_files(staged->path(), account, profile); !written) {
    return written;
  }
  if (Status moved = staged->move_to(folder); !moved) {
    // Only a failed move gets the prefix; folder and write failures keep their own texts.
    return fail(kCreateWorkspaceFailedPrefix + moved.error().text());
  }
  return {};
}

Result<bool> has_local_workspace(const OwnerSession& session, std::string_view email) {
  const std::string normalized = normalize_email(email);
  const fs::path folder = business_folder(session.root_dir, normalized);
  Result<bool> both = both_present(folder / kOwnerFileName, folder / kRegistrationFileName);
  // A true answer or an error ends here. Only a business folder lacking one of the two files falls
  // through to the legacy check.
  if (!both || *both) return both;
  Result<bool> legacy = is_legacy_owner(session.root_dir, normalized);
  // A damaged legacy owner.json is no workspace to open here; one that
  // cannot be read at all may well be.
  if (!legacy) return legacy.error().kind() == ErrorKind::kUnreadable ? legacy : false;
  if (!*legacy) return false;
  // The legacy owner counts only when registration.json sits in the data folder as well.
  return entry_present(session.root_dir / kRegistrationFileName);
}

Status complete_google_workspace(OwnerSession& session, const Result<Account>& account,
                                 const BusinessDetails& details, const Clock& clock) {
  // The details are checked before the account, so a bad form is reported ahead of a failed hash.
  Result<BusinessDetails> cleaned = clean_business_details(details);
  if (!cleaned) return fail(cleaned.error());
  if (!account) return fail(account.error());
  const std::string& normalized = account->email;
  const Registration profile{std::move(*cleaned), normalized, registration_time(clock)};

  Result<WorkspaceLocation> location = locate_workspace(session.root_dir, normalized);
  if (!location) return fail(location.error());
  // A missing workspace is created whole and then opened.
  if (!location->exists) return create_and_open(session, *location, *account, profile, true);
  // Replaces the two files of a workspace that is already there.
  if (Status written = write_workspace_files(location->folder, *account, profile); !written) {
    return written;
  }
  open_workspace(session, location->folder, normalized, true);
  return {};
}

Result<bool> open_existing_workspace(OwnerSession& session, std::string_view email,
                                     bool with_google) {
  const std::string normalized = normalize_email(email);
  Result<WorkspaceLocation> location = locate_workspace(session.root_dir, normalized);
  if (!location) return fail(location.error());
  // With no workspace nothing is opened, and the session stays as it was.
  if (!location->exists) return false;
  open_workspace(session, location->folder, normalized, with_google);
  return true;
}

Status open_cloud_workspace(OwnerSession& session, std::string_view email,
                            const Result<Account>& account, std::string_view name,
                            std::optional<std::string_view> business,
                            std::optional<std::string_view> phone, const Clock& clock) {
  // An existing workspace opens without looking at `account`, so a failed hash is reported only
  // when a workspace must be created.
  Result<bool> opened = open_existing_workspace(session, email, false);
  if (!opened) return fail(opened.error());
  if (*opened) return {};
  if (!account) return fail(account.error());
  const std::string normalized = normalize_email(email);
  const BusinessDetails details{owner_name_or_default(name), cloud_business_name(name, business),
                                kDefaultCategory, std::string(phone.value_or(""))};
  const Registration profile{details, normalized, registration_time(clock)};
  // Built directly as missing, because open_existing_workspace has just found none under the same
  // lock.
  const WorkspaceLocation missing{business_folder(session.root_dir, normalized), false};
  return create_and_open(session, missing, *account, profile, false);
}

Result<Account> google_only_account(std::string_view email) {
  // Random text that is used only to make the account and is not kept here, so no typed password
  // is known to match it.
  Result<std::string> unknown_password = random_hex(kUnknownPasswordBytes);
  if (!unknown_password) return fail(unknown_password.error());
  return new_account(email, *unknown_password);
}

Status open_google_workspace(OwnerSession& session, std::string_view email,
                             const Result<Account>& account, std::string_view name,
                             const Clock& clock) {
  Result<bool> opened = open_existing_workspace(session, email, true);
  if (!opened) return fail(opened.error());
  if (*opened) return {};
  if (!account) return fail(account.error());
  const std::string normalized = normalize_email(email);
  const BusinessDetails details{owner_name_or_default(name), google_business_name(name),
                                kDefaultCategory, ""};
  const Registration profile{details, normalized, registration_time(clock)};
  const WorkspaceLocation missing{business_folder(session.root_dir, normalized), false};
  return create_and_open(session, missing, *account, profile, true);
}

}  // namespace orvane
