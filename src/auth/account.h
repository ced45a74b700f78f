// The owner account: the local credential that opens a business workspace.
// An e-mail (normalised when the account was made), a random salt and the
// scrypt hash of the password, both as hexadecimal text.
//
// Promises:
// - new_account checks the e-mail before the password and draws a fresh salt
//   on every call; its two refusal texts are the only ones the owner sees.
// - verify_password hashes nothing for a password over the length limit, and
//   compares keys in constant time.
// - account_from_json takes the record exactly as stored: the e-mail is not
//   normalised again and the hex digits keep their case.
// - Nothing here takes a lock or touches a file; nothing throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kInvalidEmailText = "Enter a valid email address.";
inline constexpr const char* kPasswordLengthText = "Use a password between 8 and 128 characters.";
inline constexpr const char* kOwnerAccountDamagedText = "The owner account file is damaged.";

inline constexpr std::size_t kMaxEmailBytes = 200;
// Password limits in UTF-16 code units.
inline constexpr std::size_t kMinPasswordLength = 8;
inline constexpr std::size_t kMaxPasswordLength = 128;

struct Account {
  std::string email;
  std::string salt;  // 32 hexadecimal digits
  std::string hash;  // 128 hexadecimal digits

  bool operator==(const Account&) const = default;
};

// White_Space trimmed at both ends, then fully lower-cased. Every e-mail that
// is compared, stored or turned into a folder name passes through it.
std::string normalize_email(std::string_view email);

// A fresh account for `email` (normalised here) and `password`, or the text
// of the first rule it breaks.
Result<Account> new_account(std::string_view email, std::string_view password);

// Whether `password` is the account's; the damaged text for a stored hash
// that is not hexadecimal, the key derivation's text when hashing fails.
Result<bool> verify_password(const Account& account, std::string_view password);

// The account of an owner.json value: an object with the texts email, salt
// and hash (other keys ignored), or an array of exactly those three texts.
// kOwnerAccountDamagedText for any other shape or a failed check.
Result<Account> account_from_json(const nlohmann::json& value);

// Whether `value` has the shape of an account record, whatever its texts
// hold; account_from_json additionally checks them.
bool has_account_shape(const nlohmann::json& value);

// The stored form: an object with the keys email, salt, hash in that order.
nlohmann::ordered_json account_to_json(const Account& account);

}  // namespace orvane
