// Business folders, the details typed at registration and registration.json.
#include "auth/business_profile.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "auth/account.h"
#include "core/app/folder_fixture.h"
#include "core/auth/test_clock.h"
#include "core/text_repeat.h"
#include "files/json_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::TestClock;
using testing_support::write_file;

// SHA-256 of "ada@example.com".
constexpr const char* kAdaKey = "b5fc85e55755f9e0d030a10ab4429b6b2944855f9a0d60077fe832becbc41d72";

using testing_support::repeat;

// The two addresses that differ only in spacing and case give one folder only because each goes
// through normalize_email first. business_folder is always handed an address that is already
// normalised. A one-letter difference in the address gives a different folder.
TEST(BusinessFolder, IsTheDigestOfTheNormalisedEmailUnderBusinesses) {
  const fs::path root = "/data";
  EXPECT_EQ(business_folder(root, "ada@example.com"), root / "businesses" / kAdaKey);
  EXPECT_EQ(business_folder(root, normalize_email(" Ada@Example.COM\t")),
            business_folder(root, normalize_email("ADA@EXAMPLE.com")));
  EXPECT_NE(business_folder(root, "ada@example.com"), business_folder(root, "ada@example.co"));
}

// ---------------------------------------------------------------------------

struct FieldCase {
  // Shown as the case's name through PrintTo. It is not passed to clean_detail_field.
  const char* label;
  std::string text;
  std::size_t max_length;
  bool required;
  std::optional<std::string> cleaned;  // absent: refused
};

// Lets gtest name each parameterised case by its label rather than printing the struct's bytes.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.label; }

class CleanDetailField : public testing::TestWithParam<FieldCase> {};

TEST_P(CleanDetailField, TrimsAndCountsCharacters) {
  const FieldCase& c = GetParam();
  // The field is trimmed first and then measured in characters against max_length. A blank result
  // is refused only when required is true.
  Result<std::string> cleaned = clean_detail_field(c.text, c.max_length, c.required);
  if (c.cleaned) {
    EXPECT_EQ(cleaned, *c.cleaned);
  } else {
    // The streamed text is evaluated only if the assertion fails, and then shows the text that was
    // wrongly accepted.
    ASSERT_FALSE(cleaned.has_value()) << *cleaned;
    // Every refusal, whether the text is too long or blank while required, carries the same
    // kCheckDetailsText.
    EXPECT_EQ(cleaned.error().text(), kCheckDetailsText);
  }
}

// The limit counts characters, not bytes: 100 copies of a four-byte character pass a limit of 100.
// Trimming happens before the length check, so two spaces, 100 letters and an ideographic space
// still fit in 100. Non-ASCII spaces such as U+00A0 and U+3000 are trimmed too. A blank optional
// field cleans to an empty text. Spaces inside the text are kept as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanDetailField,
    testing::Values(
        FieldCase{"100 characters", repeat("a", 100), 100, true, repeat("a", 100)},
        FieldCase{"101 characters", repeat("a", 101), 100, true, {}},
        FieldCase{"trimmed to the limit", "  " + repeat("a", 100) + "\u3000", 100, true,
                  repeat("a", 100)},
        FieldCase{"astral characters count one", repeat("\U0001F511", 100), 100, true,
                  repeat("\U0001F511", 100)},
        FieldCase{"two-byte characters count one", repeat("\u00e9", 80), 80, true,
                  repeat("\u00e9", 80)},
        FieldCase{"only spaces, required", " \u00a0 ", 100, true, {}},
        FieldCase{"only spaces, optional", "   ", 50, false, ""},
        FieldCase{"50-character phone", repeat("1", 50), 50, false, repeat("1", 50)},
        FieldCase{"51-character phone", repeat("1", 51), 50, false, {}},
        FieldCase{"inner spaces stay", " Ada  Lovelace ", 100, true, "Ada  Lovelace"}));

// ---------------------------------------------------------------------------

TEST(BusinessDetailsArgument, ReadsAnObjectOrAnArrayOfFourTexts) {
  // The object form ignores keys it does not know, such as "extra", and accepts an empty phone.
  const BusinessDetails expected{"Ada", "Studio", "Hair", ""};
  EXPECT_EQ(business_details_from_json(json{{"ownerName", "Ada"},
                                            {"business", "Studio"},
                                            {"category", "Hair"},
                                            {"phone", ""},
                                            {"extra", 1}}),
            expected);
  // In the array form, the position gives the field: ownerName, business, category, then phone.
  EXPECT_EQ(business_details_from_json(json::array({"Ada", "Studio", "Hair", ""})),
            expected);
}

// A missing key and a key of the wrong type each give a message that names the key in backticks.
TEST(BusinessDetailsArgument, NamesWhatIsWrong) {
  const json no_phone{{"ownerName", "Ada"}, {"business", "Studio"}, {"category", "Hair"}};
  EXPECT_EQ(business_details_from_json(no_phone).error().text(), "missing field `phone`");
  json numeric = no_phone;
  numeric["phone"] = 5;
  EXPECT_EQ(business_details_from_json(numeric).error().text(), "`phone` must be a text");
  // A three-element array and a bare text are both refused. Only the refusal is checked here, not
  // its message.
  EXPECT_FALSE(business_details_from_json(json::array({"Ada", "Studio", "Hair"})).has_value());
  EXPECT_FALSE(business_details_from_json(json("Ada")).has_value());
}

// ---------------------------------------------------------------------------

const Registration kProfile{{"Ada", "Studio", "Hair", "+1 555"}, "ada@example.com", 1700000000};

// Parsing the dumped text gives a plain json value equal to what registration_to_json produces.
// The shape cases then start from the real stored form.
json stored_profile() { return json::parse(registration_to_json(kProfile).dump()); }

// The expected keys are not in alphabetical order, so write_registration keeps the struct's order
// rather than the sorted order of a default nlohmann::json object. The output uses a two-space
// indent and has no trailing newline.
TEST(RegistrationFile, IsWrittenWithItsKeysInOrder) {
  TempFolder root;
  ASSERT_TRUE(write_registration(root.path() / "registration.json", kProfile));
  EXPECT_EQ(read_file(root.path() / "registration.json"),
            "{\n  \"ownerName\": \"Ada\",\n  \"business\": \"Studio\",\n  \"category\": "
            "\"Hair\",\n  \"phone\": \"+1 555\",\n  \"email\": \"ada@example.com\",\n  "
            "\"registeredAt\": 1700000000\n}");
}

struct ProfileCase {
  const char* label;
  json value;
  bool readable;
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.label; }

class RegistrationShape : public testing::TestWithParam<ProfileCase> {};

TEST_P(RegistrationShape, IsReadOnlyWithAllSixKeysOfTheRightTypes) {
  const ProfileCase& c = GetParam();
  // A value is read as a Registration only if it matches kProfile exactly when readable.
  Result<Registration> profile = registration_from_json(c.value);
  if (c.readable) {
    EXPECT_EQ(profile, kProfile);
  } else {
    ASSERT_FALSE(profile.has_value());
    // Every shape fault, whatever the key, is reported with the single kProfileUnreadableText.
    EXPECT_EQ(profile.error().text(), kProfileUnreadableText);
  }
}

// Each call starts from a fresh stored_profile, so no case sees another case's edit.
json with(const char* key, const json& value) {
  json profile = stored_profile();
  profile[key] = value;
  return profile;
}

json without(const char* key) {
  json profile = stored_profile();
  profile.erase(key);
  return profile;
}

// An extra key is tolerated. Each of the six keys must be present. registeredAt must be a
// non-negative whole number, so a text, -1 and 1.5 are all refused. A null email is refused.
// Unlike business_details_from_json, the array form is not accepted here.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationShape,
    testing::Values(ProfileCase{"as written", stored_profile(), true},
                    ProfileCase{"extra key", with("note", "x"), true},
                    ProfileCase{"no registeredAt", without("registeredAt"), false},
                    ProfileCase{"no phone", without("phone"), false},
                    ProfileCase{"registeredAt text", with("registeredAt", "1700000000"), false},
                    ProfileCase{"registeredAt negative", with("registeredAt", -1), false},
                    ProfileCase{"registeredAt fraction", with("registeredAt", 1.5), false},
                    ProfileCase{"email null", with("email", nullptr), false},
                    ProfileCase{"array", json::array({"Ada", "Studio", "Hair", "", "a@b.c", 1}),
                                false}));

class BusinessProfile : public testing::Test {
 protected:
  // The session starts signed out with its workspace at the temporary root.
  BusinessProfile() : session_(signed_out_session(root_.path())) {}

  // Sets the session fields directly and writes no account files, so only read_business_profile's
  // use of the session is exercised.
  void sign_in() {
    session_.signed_in_email = "ada@example.com";
    session_.workspace_dir = root_.path() / "ada";
  }
  fs::path profile_file() const { return root_.path() / "ada" / kRegistrationFileName; }

  TempFolder root_;
  OwnerSession session_;
};

// A registration.json in the root is ignored while signed out. Once signed in, a missing file in
// the workspace folder gives no profile rather than an error.
TEST_F(BusinessProfile, IsNoneWhileSignedOutOrMissing) {
  write_file(root_.path() / kRegistrationFileName, stored_profile().dump());
  EXPECT_EQ(read_business_profile(session_), std::nullopt);
  sign_in();
  EXPECT_EQ(read_business_profile(session_), std::nullopt);
  write_file(profile_file(), stored_profile().dump());
  EXPECT_EQ(read_business_profile(session_), kProfile);
}

// "{" does not parse and gives kDamagedFileText. "[1, 2]" parses but has the wrong shape and gives
// kProfileUnreadableText. In both cases the file is left exactly as written.
TEST_F(BusinessProfile, ReportsADamagedOrMisshapenFileAndLeavesIt) {
  sign_in();
  for (const auto& [text, error] : {std::pair<std::string, std::string>{"{", kDamagedFileText},
                                    {"[1, 2]", kProfileUnreadableText}}) {
    write_file(profile_file(), text);
    Result<std::optional<Registration>> profile = read_business_profile(session_);
    ASSERT_FALSE(profile.has_value()) << text;
    EXPECT_EQ(profile.error().text(), error);
    EXPECT_EQ(read_file(profile_file()), text);
  }
}

// 1'700'000'000'999 ms truncates to 1'700'000'000 s. A time of 0 gives 0. Any negative time gives
// nullopt rather than rounding toward second 0.
TEST(RegistrationTime, IsWholeSecondsAndNoneBefore1970) {
  TestClock clock;
  clock.set_wall(TestClock::WallTime(std::chrono::milliseconds(1'700'000'000'999)));
  EXPECT_EQ(seconds_since_epoch(clock), std::optional<std::uint64_t>(1'700'000'000));
  clock.set_wall(TestClock::WallTime(std::chrono::seconds(0)));
  EXPECT_EQ(seconds_since_epoch(clock), std::optional<std::uint64_t>(0));
  // Half a second before 1970 is before 1970, not second 0.
  clock.set_wall(TestClock::WallTime(std::chrono::milliseconds(-500)));
  EXPECT_EQ(seconds_since_epoch(clock), std::nullopt);
}

}  // namespace
}  // namespace orvane
