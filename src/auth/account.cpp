/*
 * Builds, checks and converts owner account records. new_account normalises and validates the
 * e-mail, checks the password length, draws a salt and stores the derived key as hex.
 * verify_password derives the key again from the stored salt and compares. account_fields reads
 * either stored shape without judging the texts, and passes_checks adds the hex checks that
 * account_from_json needs.
 */
#include "auth/account.h"

#include <optional>

#include "auth/password_hash.h"
#include "text/hex.h"
#include "text/unicode_text.h"

namespace orvane {
namespace {

using nlohmann::json;

bool is_valid_email(std::string_view email) {
  const std::size_t at_sign = email.find('@');
  if (at_sign == std::string_view::npos || at_sign == 0) return false;
  const std::string_view domain = email.substr(at_sign + 1);
  // front() is only reached once a dot was found, so an empty domain never gets there.
  if (domain.find('.') == std::string_view::npos || domain.front() == '.') return false;
  if (domain.find('@') != std::string_view::npos) return false;
  if (email.back() == '.' || email.size() > kMaxEmailBytes) return false;
  return !has_white_space(email);
}

bool is_valid_password_length(std::string_view password) {
  // Counted in UTF-16 code units, so a character outside the Basic Multilingual Plane counts as
  // two.
  const std::size_t length = utf16_length(password);
  return length >= kMinPasswordLength && length <= kMaxPasswordLength;
}

std::optional<std::string> text_at(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The three texts of a record of either shape, unchecked.
std::optional<Account> account_fields(const json& value) {
  if (value.is_array()) {
    // The array form must hold exactly three texts, in the order email, salt, hash.
    if (value.size() != 3) return std::nullopt;
    for (const json& element : value) {
      if (!element.is_string()) return std::nullopt;
    }
    return Account{value[0].get<std::string>(), value[1].get<std::string>(),
                   value[2].get<std::string>()};
  }
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> email = text_at(value, "email");
  std::optional<std::string> salt = text_at(value, "salt");
  std::optional<std::string> hash = text_at(value, "hash");
  if (!email || !salt || !hash) return std::nullopt;
  return Account{std::move(*email), std::move(*salt), std::move(*hash)};
}

bool decodes_to(std::string_view hex, std::size_t byte_count) {
  const auto bytes = from_hex(hex);
  return bytes && bytes->size() == byte_count;
}

bool passes_checks(const Account& account) {
  // The e-mail is only required to be non-empty; it is neither revalidated nor normalised. The hex
  // texts must decode to exactly the salt and key byte counts.
  return !account.email.empty() && decodes_to(account.salt, kSaltBytes) &&
         decodes_to(account.hash, kPasswordKeyBytes);
}

}  // namespace

std::string normalize_email(std::string_view email) {
  return to_lower_full(trim_white_space(email));
}

Result<Account> new_account(std::string_view email, std::string_view password) {
  std::string normalized = normalize_email(email);
  if (!is_valid_email(normalized)) return fail(kInvalidEmailText);
  if (!is_valid_password_length(password)) return fail(kPasswordLengthText);
  Result<std::string> salt = random_hex(kSaltBytes);
  if (!salt) return fail(salt.error());
  // The key is derived from the salt's hex text itself, not its decoded bytes. verify_password
  // does the same.
  Result<PasswordKey> key = hash_password(password, *salt);
  if (!key) return fail(key.error());
  return Account{std::move(normalized), std::move(*salt), to_hex(*key)};
}

Result<bool> verify_password(const Account& account, std::string_view password) {
  // A password that is too long gives false without hashing; a too-short one is still hashed and
  // compared.
  if (utf16_length(password) > kMaxPasswordLength) return false;
  const auto stored = from_hex(account.hash);
  if (!stored) return fail(kOwnerAccountDamagedText);
  Result<PasswordKey> key = hash_password(password, account.salt);
  if (!key) return fail(key.error());
  return matches_key(*stored, *key);
}

Result<Account> account_from_json(const json& value) {
  std::optional<Account> account = account_fields(value);
  if (!account || !passes_checks(*account)) return fail(kOwnerAccountDamagedText);
  return std::move(*account);
}

bool has_account_shape(const json& value) { return account_fields(value).has_value(); }

nlohmann::ordered_json account_to_json(const Account& account) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["email"] = account.email;
  record["salt"] = account.salt;
  record["hash"] = account.hash;
  return record;
}

}  // namespace orvane
