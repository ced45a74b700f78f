// The account record: e-mail normalisation, the rules of a new account, the
// password hash (against vectors made by an independent implementation) and
// the reading of a stored record.
#include "auth/account.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "auth/password_hash.h"
#include "core/auth/known_accounts.h"
#include "core/text_repeat.h"
#include "text/hex.h"

namespace orvane {
namespace {

using nlohmann::json;

using testing_support::repeat;

// Short aliases for the shared known-answer values, so the cases below fit on a line.
constexpr const char* kPassword = testing_support::kKnownPassword;
constexpr const char* kSalt = testing_support::kKnownSalt;
constexpr const char* kHash = testing_support::kKnownHash;
constexpr const char* kUpperSalt = testing_support::kKnownUpperSalt;
constexpr const char* kUpperHash = testing_support::kKnownUpperHash;
using testing_support::kDecodedSaltHash;
using testing_support::kUnicodeHash;
using testing_support::kUnicodePassword;

// ---------------------------------------------------------------------------
// normalize_email

struct NormalizeCase {
  const char* label;
  std::string typed;
  std::string normalized;
};

// Failure messages show the case label rather than the struct's bytes.
void PrintTo(const NormalizeCase& c, std::ostream* out) { *out << c.label; }

class NormalizeEmail : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeEmail, TrimsWhiteSpaceAndLowerCasesFully) {
  EXPECT_EQ(normalize_email(GetParam().typed), GetParam().normalized);
}

// White space is trimmed only at the ends, including U+00A0, U+3000 and U+2028. U+200B is not
// white space and stays, and inner spaces survive normalising. Lower-casing uses the full
// mappings, so one character may become two, and a capital sigma at the end becomes final ς.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeEmail,
    testing::Values(
        NormalizeCase{"ascii", " Ada@Example.COM ", "ada@example.com"},
        NormalizeCase{"unicode space and letters", "\u00a0\u3000\u00c5SA@Ex\u00c4mple.com\u2028",
                      "\u00e5sa@ex\u00e4mple.com"},
        // Full lower-casing: capital I with dot becomes i and a combining dot.
        NormalizeCase{"full mapping", "\u0130@x.tr", "i\u0307@x.tr"},
        NormalizeCase{"final sigma", "\u039f\u0394\u039f\u03a3@x.gr",
                      "\u03bf\u03b4\u03bf\u03c2@x.gr"},
        NormalizeCase{"inner characters kept", "A.B+C @X.com", "a.b+c @x.com"},
        NormalizeCase{"zero-width space is not white space", "\u200bA@x.com",
                      "\u200ba@x.com"}));

// ---------------------------------------------------------------------------
// new_account

struct NewAccountCase {
  const char* label;
  std::string email;
  std::string password;
  // When present, this is the exact error text expected.
  std::optional<std::string> refused;  // absent: accepted
};

void PrintTo(const NewAccountCase& c, std::ostream* out) { *out << c.label; }

class NewAccount : public testing::TestWithParam<NewAccountCase> {};

TEST_P(NewAccount, AcceptsOnlyWhatTheRulesAllow) {
  const NewAccountCase& c = GetParam();
  Result<Account> account = new_account(c.email, c.password);
  if (c.refused) {
    // The e-mail is streamed only when the check fails, which is when a value exists, so the
    // dereference is valid there.
    ASSERT_FALSE(account.has_value()) << account->email;
    EXPECT_EQ(account.error().text(), *c.refused);
    return;
  }
  // error() is read only on failure, when no value exists.
  ASSERT_TRUE(account.has_value()) << account.error().text();
  EXPECT_EQ(account->email, normalize_email(c.email));
  // The salt is 32 and the hash 128 lower-case hex digits, which is 16 and 64 bytes.
  EXPECT_EQ(account->salt.size(), 32u);
  EXPECT_EQ(account->hash.size(), 128u);
  EXPECT_EQ(account->salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(account->hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The new record must verify with the very password that made it.
  EXPECT_EQ(verify_password(*account, c.password), true);
}

const std::string kGood = "password";  // 8 code units
const std::string kDomain = "@example.com";  // 12 bytes
const std::string kKey = "\U0001F511";       // two UTF-16 code units

// The limit is 200 UTF-8 bytes after normalising. 94 é at two bytes each plus the 12-byte domain
// make 200, and one more "a" makes 201. Typed, the two Kelvin signs take 3 bytes each, giving 204
// bytes. Lower-cased to one-byte "k" they give 200. An address needs exactly one "@", not first, a
// domain containing a "." but not starting with one, no final ".", and no inner white space. The
// e-mail is checked before the password.
INSTANTIATE_TEST_SUITE_P(
    Emails, NewAccount,
    testing::Values(
        NewAccountCase{"shortest", "a@b.c", kGood, {}},
        NewAccountCase{"typed loosely", "\t Ada@Example.COM \n", kGood, {}},
        NewAccountCase{"200 bytes", repeat("\u00e9", 94) + kDomain, kGood, {}},
        NewAccountCase{"201 bytes", repeat("\u00e9", 94) + "a" + kDomain, kGood, kInvalidEmailText},
        // 204 bytes as typed; the Kelvin signs lower-case to one byte each.
        NewAccountCase{"200 bytes once normalised",
                       repeat("\u212a", 2) + repeat("a", 186) + kDomain, kGood, {}},
        NewAccountCase{"no at sign", "ada.example.com", kGood, kInvalidEmailText},
        NewAccountCase{"at sign first", "@example.com", kGood, kInvalidEmailText},
        NewAccountCase{"domain without full stop", "ada@example", kGood, kInvalidEmailText},
        NewAccountCase{"domain begins with full stop", "ada@.example.com", kGood,
                       kInvalidEmailText},
        NewAccountCase{"ends with full stop", "ada@example.com.", kGood, kInvalidEmailText},
        NewAccountCase{"second at sign", "ada@exa@mple.com", kGood, kInvalidEmailText},
        NewAccountCase{"inner space", "ada lovelace@example.com", kGood, kInvalidEmailText},
        NewAccountCase{"inner tab", "ada\t@example.com", kGood, kInvalidEmailText},
        NewAccountCase{"inner no-break space", "ada\u00a0x@example.com", kGood,
                       kInvalidEmailText},
        NewAccountCase{"bad e-mail before bad password", "ada", "short", kInvalidEmailText}));

// Length counts UTF-16 code units and must be 8 to 128. U+1F511 takes two units, so 4 of them make
// 8 and 64 make 128, both accepted. 65 make 130 and are refused. Spaces count as written.
INSTANTIATE_TEST_SUITE_P(
    Passwords, NewAccount,
    testing::Values(
        NewAccountCase{"7 units", "a@b.c", repeat("x", 7), kPasswordLengthText},
        NewAccountCase{"8 units", "a@b.c", repeat("x", 8), {}},
        NewAccountCase{"128 units", "a@b.c", repeat("x", 128), {}},
        NewAccountCase{"129 units", "a@b.c", repeat("x", 129), kPasswordLengthText},
        NewAccountCase{"64 astral characters", "a@b.c", repeat(kKey, 64), {}},
        NewAccountCase{"65 astral characters", "a@b.c", repeat(kKey, 65), kPasswordLengthText},
        NewAccountCase{"4 astral characters are 8 units", "a@b.c", repeat(kKey, 4), {}},
        NewAccountCase{"spaces count", "a@b.c", "  pass  ", {}},
        NewAccountCase{"empty", "a@b.c", "", kPasswordLengthText}));

// Equal e-mails and passwords still give different salts, and so different hashes.
TEST(NewAccountSalt, IsFreshForEveryAccount) {
  Result<Account> first = new_account("a@b.c", kGood);
  Result<Account> second = new_account("a@b.c", kGood);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->salt, second->salt);
  EXPECT_NE(first->hash, second->hash);
}

// ---------------------------------------------------------------------------
// hash_password and verify_password

struct VectorCase {
  const char* label;
  Account account;
  std::string password;
  bool verified;
};

void PrintTo(const VectorCase& c, std::ostream* out) { *out << c.label; }

class KnownAnswer : public testing::TestWithParam<VectorCase> {};

TEST_P(KnownAnswer, VerifiesOnlyTheHashOverTheSaltText) {
  const VectorCase& c = GetParam();
  EXPECT_EQ(verify_password(c.account, c.password), c.verified);
}

// The hash is taken over the salt's hex text as stored, not over the bytes it decodes to. So
// upper-case salt text has its own hash, and a hash over the decoded salt fails. Near variants of
// a password fail. A 126-digit stored hash gives false, not an error.
INSTANTIATE_TEST_SUITE_P(
    Vectors, KnownAnswer,
    testing::Values(
        VectorCase{"lower-case salt", {"ada@example.com", kSalt, kHash}, kPassword, true},
        VectorCase{"upper-case salt text", {"ada@example.com", kUpperSalt, kUpperHash}, kPassword,
                   true},
        VectorCase{"unicode password", {"ada@example.com", kSalt, kUnicodeHash}, kUnicodePassword,
                   true},
        VectorCase{"unicode password trimmed", {"ada@example.com", kSalt, kUnicodeHash},
                   "p\u00e4ssw\u00f6rd \U0001F511", false},
        VectorCase{"hash over the decoded salt", {"ada@example.com", kSalt, kDecodedSaltHash},
                   kPassword, false},
        VectorCase{"wrong password", {"ada@example.com", kSalt, kHash}, "correct horse battery",
                   false},
        VectorCase{"stored hash 63 bytes", {"ada@example.com", kSalt, std::string(kHash, 126)},
                   kPassword, false}));

TEST(VerifyPassword, RefusesAnOverlongPasswordEvenWhenItsHashIsStored) {
  const std::string overlong = repeat("x", 129);
  // hash_password itself accepts 129 units, so a matching hash can be stored.
  Result<PasswordKey> key = hash_password(overlong, kSalt);
  ASSERT_TRUE(key.has_value());
  const Account account{"a@b.c", kSalt, to_hex(*key)};
  // verify_password still refuses the overlong password. The 128-unit one is simply a different
  // password.
  EXPECT_EQ(verify_password(account, overlong), false);
  EXPECT_EQ(verify_password(account, repeat("x", 128)), false);
}

// An odd-length (127-digit) or non-hex hash is reported as damage rather than as false. This
// differs from the even 126-digit hash above.
TEST(VerifyPassword, ReportsAStoredHashThatIsNotHexadecimal) {
  for (const std::string& hash : {std::string(127, 'a'), "zz" + std::string(126, 'a')}) {
    Result<bool> verified = verify_password(Account{"a@b.c", kSalt, hash}, kPassword);
    ASSERT_FALSE(verified.has_value()) << hash;
    EXPECT_EQ(verified.error().text(), kOwnerAccountDamagedText);
  }
}

// ---------------------------------------------------------------------------
// account_from_json and the stored form

struct RecordCase {
  const char* label;
  json value;
  std::optional<Account> account;  // absent: damaged
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.label; }

class AccountRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(AccountRecord, ReadsTheRecordExactlyAsStoredOrReportsItDamaged) {
  const RecordCase& c = GetParam();
  Result<Account> account = account_from_json(c.value);
  if (c.account) {
    ASSERT_TRUE(account.has_value()) << account.error().text();
    EXPECT_EQ(*account, *c.account);
  } else {
    ASSERT_FALSE(account.has_value());
    EXPECT_EQ(account.error().text(), kOwnerAccountDamagedText);
  }
}

// Taking json arguments lets a case put a number or an empty text in any field.
json record(const json& email, const json& salt, const json& hash) {
  return {{"email", email}, {"salt", salt}, {"hash", hash}};
}

// Fields are kept exactly as stored, case included, and extra keys are ignored. An array of
// exactly three strings is read by position. A missing field, a wrong type, an empty e-mail, a
// salt that is not 32 hex digits, or a 126-digit hash is damaged.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountRecord,
    testing::Values(
        RecordCase{"object", record("ada@example.com", kSalt, kHash),
                   Account{"ada@example.com", kSalt, kHash}},
        RecordCase{"kept as stored", record("Ada@Example.com", kUpperSalt, kUpperHash),
                   Account{"Ada@Example.com", kUpperSalt, kUpperHash}},
        RecordCase{"extra key",
                   json{{"email", "a@b.c"}, {"salt", kSalt}, {"hash", kHash}, {"x", 1}},
                   Account{"a@b.c", kSalt, kHash}},
        RecordCase{"array of three texts", json::array({"a@b.c", kSalt, kHash}),
                   Account{"a@b.c", kSalt, kHash}},
        RecordCase{"array of two texts", json::array({"a@b.c", kSalt}), {}},
        RecordCase{"array with a number", json::array({"a@b.c", kSalt, 5}), {}},
        RecordCase{"no hash", json{{"email", "a@b.c"}, {"salt", kSalt}}, {}},
        RecordCase{"empty e-mail", record("", kSalt, kHash), {}},
        RecordCase{"e-mail a number", record(7, kSalt, kHash), {}},
        RecordCase{"30-digit salt", record("a@b.c", std::string(kSalt, 30), kHash), {}},
        RecordCase{"odd salt", record("a@b.c", std::string(kSalt, 31), kHash), {}},
        RecordCase{"salt not hexadecimal", record("a@b.c", std::string(31, '0') + "g", kHash), {}},
        RecordCase{"hash 63 bytes", record("a@b.c", kSalt, std::string(kHash, 126)), {}},
        RecordCase{"text", json("a@b.c"), {}},
        RecordCase{"null", json(nullptr), {}}));

// Compact dump shows the stored key order: email, salt, hash.
TEST(AccountRecord, IsStoredWithItsKeysInOrder) {
  EXPECT_EQ(account_to_json(Account{"a@b.c", "s", "h"}).dump(),
            R"({"email":"a@b.c","salt":"s","hash":"h"})");
}

}  // namespace
}  // namespace orvane
