// The two files that hold a workspace's accounts: owner.json (the owner of
// the folder) and logins.json (further logins of the same workspace).
//
// Promises:
// - A damaged file is reported with its text and never repaired or
//   overwritten by a read; writers replace a file whole or not at all.
// - find_login reads owner.json first, so a damaged owner.json fails every
//   lookup in that folder, also for an e-mail that logins.json holds.
// - Nothing here takes a lock: callers hold the session lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "auth/account.h"
#include "base/result.h"

namespace orvane {

inline constexpr const char* kOwnerFileName = "owner.json";
inline constexpr const char* kLoginsFileName = "logins.json";
inline constexpr const char* kLoginsDamagedText = "The local login file is damaged.";

// No account when `folder` has no owner.json; the reader's or the account's
// text when it cannot be used.
Result<std::optional<Account>> read_owner_account(const std::filesystem::path& folder);

// The logins in file order; empty when `folder` has no logins.json.
// kLoginsDamagedText when the file is not an array of account records,
// kOwnerAccountDamagedText when one of them fails the account checks.
Result<std::vector<Account>> read_logins(const std::filesystem::path& folder);

// The owner, else the first login, whose e-mail equals `email` byte for
// byte; `email` is already normalised.
Result<std::optional<Account>> find_login(const std::filesystem::path& folder,
                                          std::string_view email);

// Atomic writes of the stored layout to `file`.
Status write_owner_account(const std::filesystem::path& file, const Account& account);
Status write_logins(const std::filesystem::path& file, const std::vector<Account>& logins);

}  // namespace orvane
