// Finding, creating and opening business workspaces for the portal and
// Google sign-in, and the one way every operation creates a business folder.
//
// Promises:
// - A business folder comes into being complete (owner.json and
//   registration.json) or not at all: the details and the account are
//   checked first, the files are written into a staged folder in the data
//   folder, and that folder is renamed into place.
// - An e-mail that has no business folder but belongs to the legacy single
//   owner (owner.json directly in the data folder) opens the data folder
//   itself, as a local sign-in does: no new folder leaves that owner's
//   bookings behind. A damaged legacy owner.json is reported rather than
//   guessed past.
// - The open and complete operations sign the owner in whatever the session
//   held; deciding whether that is allowed is the caller's business. On
//   failure the session is unchanged.
// - Callers hold the session lock. Nothing here waits on the network or
//   hashes a password: the accounts are made beforehand, without the lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "auth/account.h"
#include "auth/business_profile.h"
#include "auth/owner_session_state.h"
#include "base/clock.h"
#include "base/result.h"

namespace orvane {

inline constexpr const char* kCreateWorkspaceFailedPrefix = "Cannot create your workspace: ";

// Creates `folder` (a business folder below `root`, which must not exist)
// holding owner.json and registration.json, or nothing at all. The staged
// folder's rename failing gives kCreateWorkspaceFailedPrefix and the
// system's text.
Status create_business_workspace(const std::filesystem::path& root,
                                 const std::filesystem::path& folder, const Account& account,
                                 const Registration& profile);

// Whether `email` has a workspace with both owner.json and registration.json:
// its business folder, or the data folder of a legacy owner with that e-mail.
// A damaged legacy owner.json counts as no workspace; a place that cannot be
// looked at or read answers the reader's text (kUnreadable).
Result<bool> has_local_workspace(const OwnerSession& session, std::string_view email);

// Writes a fresh account and profile for a Google owner who went through
// onboarding into the e-mail's workspace (created when missing, replacing
// the two files when present) and opens it as signed in with Google.
// `account` is new_account(email, password), hashed beforehand without the
// session lock; its refusal is answered after that of the details.
Status complete_google_workspace(OwnerSession& session, const Result<Account>& account,
                                 const BusinessDetails& details, const Clock& clock);

// Opens the workspace `email` already has, signed in with Google or locally,
// without reading any file of it: true; false when it has none yet. The
// creating operations below hash a password first, without the session lock,
// only when this answers false.
Result<bool> open_existing_workspace(OwnerSession& session, std::string_view email,
                                     bool with_google);

// Opens the workspace of an owner the portal accepted, signed in locally,
// creating it with default details when missing. `account` is
// new_account(email, password), hashed beforehand; an existing workspace is
// opened without reading any file or looking at it. `business` and `phone`
// are given at sign-up and absent at sign-in.
Status open_cloud_workspace(OwnerSession& session, std::string_view email,
                            const Result<Account>& account, std::string_view name,
                            std::optional<std::string_view> business,
                            std::optional<std::string_view> phone, const Clock& clock);

// The account of a Google owner: the e-mail with a password nobody knows.
Result<Account> google_only_account(std::string_view email);

// Opens the workspace of a Google owner, signed in with Google, creating it
// with default details and `account` (google_only_account, hashed
// beforehand) when missing.
Status open_google_workspace(OwnerSession& session, std::string_view email,
                             const Result<Account>& account, std::string_view name,
                             const Clock& clock);

}  // namespace orvane
