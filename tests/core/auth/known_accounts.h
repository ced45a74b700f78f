// Stored accounts whose passwords are known, for tests that read, verify or
// sign in with them. The hashes were made with Python's hashlib.scrypt
// (N=16384, r=8, p=1, 64 bytes), an implementation independent of ours, with
// the salt's hexadecimal TEXT as the salt input.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace orvane::testing_support {

inline constexpr const char* kKnownPassword = "correct horse battery staple";
inline constexpr const char* kKnownSalt = "00112233445566778899aabbccddeeff";
inline constexpr const char* kKnownHash =
    "5699cfee2c5c280e66678242092f368ce88ff05305af2c75a9e629d473deb216"
    "5b3797e0e31ec3cda30414573befb697f928384c38b187e8c176107e5be20f01";
// The same password with the salt text in upper case, hash in upper case.
inline constexpr const char* kKnownUpperSalt = "00112233445566778899AABBCCDDEEFF";
inline constexpr const char* kKnownUpperHash =
    "472C5F4D5BEF115739F0AED9E67316AF783432D2AA737AAB191A1160024AD752"
    "519E0ADF144740EBE1404BFB4DA91FE6F444107DA9C5C27949D2AE42263DC1FC";
// Made over the 16 bytes that the salt text encodes: the wrong salt input.
inline constexpr const char* kDecodedSaltHash =
    "fcd5a58d5301bbc44e90fc9a53f156134baee795eb7735ed6473da86e34ba930"
    "09476236665814fe08f7bd38ad1f5a2709832fb447b93b94e1a4a94dc5d1442e";
// "pässwörd 🔑 " with its trailing space, hashed as its UTF-8 bytes.
inline constexpr const char* kUnicodePassword = "p\u00e4ssw\u00f6rd \U0001F511 ";
inline constexpr const char* kUnicodeHash =
    "70cdcb7cfd28ff704357745271e1c4e81e6d9f4558352a2f70a6fb86565e74be"
    "008ea1663cb65c4674f2d348ad48529310b6b4ad4d997824cb96a72a3f75485e";

// The text of an owner.json (or a logins.json entry) with these fields.
inline nlohmann::json account_record(const std::string& email, const std::string& salt = kKnownSalt,
                                     const std::string& hash = kKnownHash) {
  return {{"email", email}, {"salt", salt}, {"hash", hash}};
}

}  // namespace orvane::testing_support
