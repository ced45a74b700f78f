// owner.json and logins.json on disk: the stored layout, every damaged form
// with its text (the file left as it was), and the order of a lookup.
#include "auth/account_files.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/folder_fixture.h"
#include "core/auth/known_accounts.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::account_record;
using testing_support::kKnownHash;
using testing_support::kKnownSalt;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// The three accounts share the known salt and hash, so only their e-mails tell them apart.
const Account kAda{"ada@example.com", kKnownSalt, kKnownHash};
const Account kBen{"ben@example.com", kKnownSalt, kKnownHash};
const Account kCy{"cy@example.com", kKnownSalt, kKnownHash};

class AccountFiles : public testing::Test {
 protected:
  // The fixture never creates this subfolder. The first test shows writes succeed without it
  // existing, and other tests show reads treat it as empty.
  fs::path folder() const { return root_.path() / "business"; }
  void put(const char* name, const std::string& text) { write_file(folder() / name, text); }

  TempFolder root_;
};

TEST_F(AccountFiles, WritesTheStoredLayoutAndReadsItBack) {
  ASSERT_TRUE(write_owner_account(folder() / kOwnerFileName, kAda));
  // Logins are stored in the order given, not sorted, as the read-back shows.
  ASSERT_TRUE(write_logins(folder() / kLoginsFileName, {kCy, kBen}));

  // The exact stored text: two-space indent, keys in the order email, salt, hash, and no trailing
  // newline.
  EXPECT_EQ(read_file(folder() / kOwnerFileName),
            std::string("{\n  \"email\": \"ada@example.com\",\n  \"salt\": \"") + kKnownSalt +
                "\",\n  \"hash\": \"" + kKnownHash + "\"\n}");
  EXPECT_EQ(read_owner_account(folder()), kAda);
  EXPECT_EQ(read_logins(folder()), (std::vector<Account>{kCy, kBen}));
  // Only the file's owner may read or write it.
  EXPECT_EQ(testing_support::permissions_of(folder() / kOwnerFileName), 0600u);
}

TEST_F(AccountFiles, MissingFilesMeanNoOwnerAndNoLogins) {
  // Missing files are not errors. They give no owner, an empty list, and a lookup that finds
  // nothing.
  EXPECT_EQ(read_owner_account(folder()), std::nullopt);
  EXPECT_EQ(read_logins(folder()), std::vector<Account>{});
  EXPECT_EQ(find_login(folder(), "ada@example.com"), std::nullopt);
}

TEST_F(AccountFiles, AnExtraKeyIsDroppedWhenTheFileIsWrittenAgain) {
  json with_extra = account_record("ada@example.com");
  with_extra["note"] = "old";
  put(kOwnerFileName, with_extra.dump());

  Result<std::optional<Account>> owner = read_owner_account(folder());
  ASSERT_TRUE(owner && *owner);
  // Writing back the parsed Account keeps only the three known keys.
  ASSERT_TRUE(write_owner_account(folder() / kOwnerFileName, **owner));

  EXPECT_EQ(json::parse(read_file(folder() / kOwnerFileName)), account_record("ada@example.com"));
}

struct DamagedCase {
  const char* label;
  const char* file;
  std::string text;
  std::string error;
};

// Failure messages name each case by its label instead of dumping the struct's bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.label; }

class DamagedAccountFiles : public AccountFiles,
                            public testing::WithParamInterface<DamagedCase> {};

// Every reader sees the damage, and none of them changes the file.
TEST_P(DamagedAccountFiles, AreReportedWithTheirTextAndLeftAsTheyAre) {
  const DamagedCase& c = GetParam();
  put(c.file, c.text);
  const std::string before = read_file(folder() / c.file);

  // The lookup must fail in every case. A damaged owner fails it at once. With only the logins
  // damaged, the absent owner lets it reach the logins.
  Result<std::optional<Account>> found = find_login(folder(), "nobody@example.com");
  // Only the reader of the damaged file is expected to fail. The other reader's result is not
  // checked.
  const bool owner_file = std::string(c.file) == kOwnerFileName;
  Result<std::optional<Account>> owner = read_owner_account(folder());
  Result<std::vector<Account>> logins = read_logins(folder());

  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text(), c.error);
  if (owner_file) {
    ASSERT_FALSE(owner.has_value());
    EXPECT_EQ(owner.error().text(), c.error);
  } else {
    ASSERT_FALSE(logins.has_value());
    EXPECT_EQ(logins.error().text(), c.error);
  }
  // None of the three reads may change the file.
  EXPECT_EQ(read_file(folder() / c.file), before);
}

// Unparsable or empty text gives kDamagedFileText. Parsed JSON of the wrong shape gives the owner
// or logins damaged text. The short-salt owner keeps only 30 of the 32 hex digits. A logins entry
// of the right shape whose account fails a check, such as an empty e-mail, gives the owner-account
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAccountFiles,
    testing::Values(
        DamagedCase{"owner not JSON", kOwnerFileName, "{\"email\": ", kDamagedFileText},
        DamagedCase{"owner empty", kOwnerFileName, "", kDamagedFileText},
        DamagedCase{"owner without hash", kOwnerFileName,
                    R"({"email": "a@b.c", "salt": "00112233445566778899aabbccddeeff"})",
                    kOwnerAccountDamagedText},
        DamagedCase{"owner a list", kOwnerFileName, "[]", kOwnerAccountDamagedText},
        DamagedCase{"owner short salt", kOwnerFileName,
                    account_record("a@b.c", std::string(kKnownSalt, 30)).dump(),
                    kOwnerAccountDamagedText},
        DamagedCase{"logins not JSON", kLoginsFileName, "[", kDamagedFileText},
        DamagedCase{"logins an object", kLoginsFileName, account_record("a@b.c").dump(),
                    kLoginsDamagedText},
        DamagedCase{"logins with a number", kLoginsFileName,
                    json::array({account_record("a@b.c"), 4}).dump(), kLoginsDamagedText},
        DamagedCase{"logins entry without salt", kLoginsFileName,
                    R"([{"email": "a@b.c", "hash": "00"}])", kLoginsDamagedText},
        DamagedCase{"logins entry failing a check", kLoginsFileName,
                    json::array({account_record("a@b.c"), account_record("")}).dump(),
                    kOwnerAccountDamagedText},
        // The shape of the whole file is checked before any entry's texts.
        DamagedCase{"bad check before bad shape", kLoginsFileName,
                    json::array({account_record(""), json::object()}).dump(),
                    kLoginsDamagedText}));

TEST_F(AccountFiles, AFolderInPlaceOfTheFileCannotBeRead) {
  fs::create_directories(folder() / kOwnerFileName);
  Result<std::optional<Account>> owner = read_owner_account(folder());
  ASSERT_FALSE(owner.has_value());
  // rfind with position 0 equals 0 only when the text starts with kReadFailedPrefix. The rest of
  // the message is not fixed.
  EXPECT_EQ(owner.error().text().rfind(kReadFailedPrefix, 0), 0u) << owner.error().text();
}

TEST_F(AccountFiles, FindLoginLooksAtTheOwnerThenTheLoginsInOrder) {
  put(kOwnerFileName, account_to_json(kAda).dump());
  // A second entry for ben with a different hash. The lookup must return the first entry, not this
  // one.
  const Account second_ben{"ben@example.com", kKnownSalt, std::string(128, 'b')};
  put(kLoginsFileName, json::array({account_to_json(kBen), account_to_json(second_ben)}).dump());

  // The owner is checked before the logins, and within the logins the first matching entry wins.
  EXPECT_EQ(find_login(folder(), "ada@example.com"), kAda);
  EXPECT_EQ(find_login(folder(), "ben@example.com"), kBen);
  // Byte for byte: the caller normalises.
  EXPECT_EQ(find_login(folder(), "Ada@example.com"), std::nullopt);
}

TEST_F(AccountFiles, ADamagedOwnerFailsTheLookupOfALogin) {
  put(kOwnerFileName, "not json");
  put(kLoginsFileName, json::array({account_to_json(kBen)}).dump());
  // The owner file is read before the logins, so its damage fails the lookup even though ben is
  // listed.
  Result<std::optional<Account>> found = find_login(folder(), "ben@example.com");
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text(), kDamagedFileText);
}

TEST_F(AccountFiles, ADamagedLoginDoesNotStopAnOwnerWhoMatches) {
  put(kOwnerFileName, account_to_json(kAda).dump());
  put(kLoginsFileName, "[1]");
  // A matching owner is returned without the damaged logins ever failing. Any other e-mail reaches
  // the list and fails.
  EXPECT_EQ(find_login(folder(), "ada@example.com"), kAda);
  EXPECT_FALSE(find_login(folder(), "ben@example.com").has_value());
}

}  // namespace
}  // namespace orvane
