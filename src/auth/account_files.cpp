/*
 * Reads and writes the owner and login files of a workspace folder, passing JSON through the
 * account conversions. read_json_file reports a missing file as no value. Each reader turns that
 * into no account or no logins rather than an error.
 */
#include "auth/account_files.h"

#include <algorithm>

#include "files/json_file.h"

namespace orvane {

namespace fs = std::filesystem;
using nlohmann::json;

Result<std::optional<Account>> read_owner_account(const fs::path& folder) {
  Result<std::optional<json>> value = read_json_file(folder / kOwnerFileName);
  if (!value) return fail(value.error());
  if (!value->has_value()) return std::optional<Account>();
  Result<Account> account = account_from_json(**value);
  if (!account) return fail(account.error());
  return std::optional<Account>(std::move(*account));
}

Result<std::vector<Account>> read_logins(const fs::path& folder) {
  Result<std::optional<json>> value = read_json_file(folder / kLoginsFileName);
  if (!value) return fail(value.error());
  if (!value->has_value()) return std::vector<Account>();
  const json& entries = **value;
  // Every entry's shape is checked before any entry's texts. A wrongly shaped entry anywhere
  // therefore gives kLoginsDamagedText, even when an earlier entry would fail the account checks.
  if (!entries.is_array() || !std::all_of(entries.begin(), entries.end(), has_account_shape)) {
    return fail(kLoginsDamagedText);
  }
  std::vector<Account> logins;
  for (const json& entry : entries) {
    Result<Account> login = account_from_json(entry);
    if (!login) return fail(login.error());
    logins.push_back(std::move(*login));
  }
  return logins;
}

Result<std::optional<Account>> find_login(const fs::path& folder, std::string_view email) {
  Result<std::optional<Account>> owner = read_owner_account(folder);
  if (!owner) return fail(owner.error());
  // When the owner matches, logins.json is not read, so damage there goes unreported for the
  // owner's e-mail.
  if (*owner && (*owner)->email == email) return owner;
  Result<std::vector<Account>> logins = read_logins(folder);
  if (!logins) return fail(logins.error());
  for (Account& login : *logins) {
    if (login.email == email) return std::optional<Account>(std::move(login));
  }
  return std::optional<Account>();
}

Status write_owner_account(const fs::path& file, const Account& account) {
  return write_json_atomic(file, account_to_json(account));
}

Status write_logins(const fs::path& file, const std::vector<Account>& logins) {
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (const Account& login : logins) records.push_back(account_to_json(login));
  return write_json_atomic(file, records);
}

}  // namespace orvane
