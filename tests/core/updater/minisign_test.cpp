// Minisign signatures made by the minisign command itself: what holds, what
// is refused and with which text, and the forms the parsers turn away.
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "core/updater/signing_fixture.h"
#include "text/base64.h"

namespace orvane {
namespace {

using testing_support::bytes_of;
using testing_support::SigningFolder;

class Minisign : public testing::Test {
 protected:
  MinisignPublicKey key(const testing_support::MinisignKeys& keys) {
    return parse_minisign_public_key(keys.public_key_base64()).value();
  }
  Status verify(const std::string& signature_file, const std::vector<std::uint8_t>& package) {
    Result<MinisignSignature> signature = parse_minisign_signature(signature_file);
    if (!signature) return fail(signature.error());
    return verify_minisign(key(*folder_.trusted), *signature, package);
  }

  SigningFolder folder_;
  std::vector<std::uint8_t> package_ = bytes_of("the new program, byte for byte");
};

// A signature made with the secret half of the built-in key when the pair
// was generated: the constant is the public half of a real pair, and the
// check accepts what minisign itself wrote. A new pair needs a new signature
// here (docs/RELEASING.md).
constexpr std::string_view kSignedMessage = "Orvane Bookings update key check\n";
constexpr std::string_view kSignatureLine =
    "RURU5v2x2qk7goo412/TN7vS12m93jzzacf13ytay4GP6Qsy3cY36fB/lwF8eIbxmDZv0IGnw"
    "hvh3go0QadTQVjNDeFmVBB8rQ8=";
constexpr std::string_view kTrustedComment = "orvane update key check";
constexpr std::string_view kGlobalSignatureLine =
    "pFELLaJ7sgu36lEUsuYxY1DItVQEAmBblTCEFEVbi1ianAU4Dg/oWAUM3lhIxoRdTzloLqRZ"
    "nmbaZVZH1LSNCQ==";

TEST(BuiltInKey, VerifiesASignatureOfItsSecretHalf) {
  const Result<MinisignPublicKey> key = parse_minisign_public_key(kUpdaterPublicKey);
  ASSERT_TRUE(key.has_value());
  const Result<MinisignSignature> signature = parse_minisign_signature(
      "untrusted comment: signature from minisign secret key\n" + std::string(kSignatureLine) +
      "\ntrusted comment: " + std::string(kTrustedComment) + "\n" + std::string(kGlobalSignatureLine) + "\n");
  ASSERT_TRUE(signature.has_value()) << signature.error().text();

  EXPECT_TRUE(verify_minisign(*key, *signature, bytes_of(kSignedMessage)).has_value());
  EXPECT_EQ(verify_minisign(*key, *signature, bytes_of("Orvane Bookings update key check!\n"))
                .error()
                .text(),
            kBadSignatureText);
}

TEST_F(Minisign, ASignatureOfTheTrustedKeyHolds) {
  EXPECT_TRUE(verify(SigningFolder::signed_by(*folder_.trusted, package_), package_).has_value());
}

TEST_F(Minisign, RefusesAChangedPackageAStrangersKeyAndAnEditedTrustedComment) {
  const std::string signature = SigningFolder::signed_by(*folder_.trusted, package_);
  std::vector<std::uint8_t> changed = package_;
  changed.back() ^= 0x01;
  std::vector<std::uint8_t> cut = package_;
  cut.pop_back();
  std::string edited_comment = signature;
  edited_comment.replace(edited_comment.find("orvane test package"), 6, "ORVANE");

  EXPECT_EQ(verify(signature, changed).error().text(), kBadSignatureText);
  EXPECT_EQ(verify(signature, cut).error().text(), kBadSignatureText);
  EXPECT_EQ(verify(SigningFolder::signed_by(*folder_.stranger, package_), package_).error().text(),
            kUnknownSigningKeyText);
  EXPECT_EQ(verify(edited_comment, package_).error().text(), kBadTrustedCommentText);
}

TEST_F(Minisign, ASignatureFileInAnotherFormIsRefusedWithOneText) {
  const std::string good = SigningFolder::signed_by(*folder_.trusted, package_);
  const std::size_t second_line = good.find('\n') + 1;
  const std::size_t second_end = good.find('\n', second_line);
  // The same signature marked as the legacy form, which signs the package
  // itself rather than its digest ("Ed" in place of "ED").
  std::string legacy_line = *decode_base64(good.substr(second_line, second_end - second_line));
  legacy_line[1] = 'd';
  const std::string legacy =
      good.substr(0, second_line) + base64_standard(legacy_line) + good.substr(second_end);
  const std::vector<std::string> forms = {
      "",
      "untrusted comment: nothing else\n",
      good.substr(0, good.rfind("trusted comment")),                  // lines missing
      good + "one line too many\n",                                   // lines added
      "untrusted: x" + good.substr(good.find('\n')),                  // first line's label
      legacy,                                                         // not prehashed
      good.substr(0, second_line) + "not base64!" + good.substr(second_end),
  };
  for (const std::string& form : forms) {
    EXPECT_EQ(parse_minisign_signature(form).error().text(), kBadSignatureFormText) << form;
  }
}

TEST_F(Minisign, APublicKeyInAnotherFormIsRefused) {
  const std::string file = *decode_base64(kUpdaterPublicKey);
  std::string unlabelled = file;
  unlabelled.erase(0, std::string_view("untrusted ").size());
  const std::vector<std::string> keys = {
      "", "not base64", base64_standard("untrusted comment: x\n"),
      base64_standard("untrusted comment: x\nRWQf6LRCGA9i\n"),  // key line too short
      base64_standard(unlabelled), base64_standard(file + "extra line\n")};
  for (const std::string& key : keys) {
    EXPECT_EQ(parse_minisign_public_key(key).error().text(), kBadPublicKeyText) << key;
  }
}

}  // namespace
}  // namespace orvane
