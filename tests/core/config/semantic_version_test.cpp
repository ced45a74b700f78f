/*
 * Checks `parse_semantic_version` against accepted and rejected strings, and `compare_precedence`
 * against a known ascending list. Valid cases compare every parsed field with an expected
 * `SemanticVersion` whose unnamed fields stay at their defaults. Invalid cases check the exact
 * error text: a fixed prefix, the input in quotes, then a reason. The precedence tests parse each
 * string with `value()`, so every string used there must be valid, and they compare all ordered
 * pairs, including each version with itself.
 */
#include "config/semantic_version.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

// The parser runs at compile time, which is how the product version is
// checked; this keeps that possible.
static_assert(parse_semantic_version("1.2.3-rc.1+build.7").value() ==
              SemanticVersion{.major = 1,
                              .minor = 2,
                              .patch = 3,
                              .pre_release = "rc.1",
                              .build_metadata = "build.7"});

// One accepted input and the whole version it must give. Fields left out of the designated
// initializer keep their defaults, so `{.major = 1}` also asserts that minor and patch are zero
// and that both labels are empty.
struct ValidCase {
  std::string_view text;
  SemanticVersion expected;
};

// Lets gtest name a failing case by its quoted input instead of dumping the struct's raw bytes.
void PrintTo(const ValidCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ValidVersion : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidVersion, ParsesEveryPart) {
  const auto parsed = parse_semantic_version(GetParam().text);
  // ASSERT stops the case before `*parsed` is dereferenced on a failed parse. The streamed error
  // text is only built when the assertion fails, so it never reads an error that is not there.
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
  EXPECT_EQ(*parsed, GetParam().expected);
}

// 18446744073709551615 is 2^64 − 1. Together with 18446744073709551616, which the invalid list
// rejects as too large, the pair pins the upper bound of a numeric part. A hyphen in the build
// metadata is accepted as part of it.
INSTANTIATE_TEST_SUITE_P(
    SemanticVersion, ValidVersion,
    testing::Values(
        ValidCase{"1.0.0", {.major = 1}},
        ValidCase{"0.0.0", {}},
        ValidCase{"10.20.30", {.major = 10, .minor = 20, .patch = 30}},
        ValidCase{"1.0.0-alpha",
                  {.major = 1, .pre_release = "alpha"}},
        ValidCase{"1.0.0-alpha.1.0", {.major = 1, .pre_release = "alpha.1.0"}},
        ValidCase{"1.0.0-x-y-z.--", {.major = 1, .pre_release = "x-y-z.--"}},
        ValidCase{"1.0.0+001", {.major = 1, .build_metadata = "001"}},
        ValidCase{"1.0.0-0A.is.legal+exp.sha.5114f85",
                  {.major = 1,
                   .pre_release = "0A.is.legal",
                   .build_metadata = "exp.sha.5114f85"}},
        // A hyphen after the plus sign belongs to the build metadata.
        ValidCase{"1.0.0+build-1", {.major = 1, .build_metadata = "build-1"}},
        ValidCase{"18446744073709551615.0.0",
                  {.major = 18446744073709551615u}}));

// `reason` is only the tail of the error message. The test builds the full text around it.
struct InvalidCase {
  std::string_view text;
  std::string_view reason;
};

void PrintTo(const InvalidCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class InvalidVersion : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidVersion, AnswersTheReason) {
  const auto parsed = parse_semantic_version(GetParam().text);
  ASSERT_FALSE(parsed.has_value());
  // For "1.0" the expected text is: Invalid semantic version "1.0": expected major.minor.patch.
  EXPECT_EQ(parsed.error().text(), "Invalid semantic version \"" +
                                std::string(GetParam().text) +
                                "\": " + std::string(GetParam().reason));
}

// Every shape fault (a prefix "v", a leading space, an empty part, a fourth part, a letter) shares
// one reason. Leading zeros fail in numbers and in numeric pre-release identifiers, while "+001"
// above shows build metadata may keep them.
INSTANTIATE_TEST_SUITE_P(
    SemanticVersion, InvalidVersion,
    testing::Values(
        InvalidCase{"", "expected major.minor.patch"},
        InvalidCase{"1.0", "expected major.minor.patch"},
        InvalidCase{"1.0.0.0", "expected major.minor.patch"},
        InvalidCase{"v1.0.0", "expected major.minor.patch"},
        InvalidCase{" 1.0.0", "expected major.minor.patch"},
        InvalidCase{"1..0", "expected major.minor.patch"},
        InvalidCase{"1.0.x", "expected major.minor.patch"},
        InvalidCase{"01.0.0", "a number has a leading zero"},
        InvalidCase{"1.00.0", "a number has a leading zero"},
        InvalidCase{"18446744073709551616.0.0", "a number is too large"},
        InvalidCase{"1.0.0-", "an identifier is empty"},
        InvalidCase{"1.0.0-rc..1", "an identifier is empty"},
        InvalidCase{"1.0.0+", "an identifier is empty"},
        InvalidCase{"1.0.0-rc_1", "an identifier has an invalid character"},
        InvalidCase{"1.0.0+b+c", "an identifier has an invalid character"},
        InvalidCase{"1.0.0-01", "a numeric identifier has a leading zero"}));

// Each list runs from lowest to highest precedence (the ordering example of
// semantic versioning, and the numbers compared as numbers).
TEST(SemanticVersionPrecedence, OrdersReleasesAsSemanticVersioningDoes) {
  // Numeric identifiers compare as numbers, so beta.2 comes before beta.11 and 1.2.0 before
  // 1.10.0. A release follows all of its pre-releases.
  const std::vector<std::string_view> ascending = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.2.0", "1.10.0", "2.0.0", "10.0.0"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const auto order = compare_precedence(parse_semantic_version(ascending[i]).value(),
                                            parse_semantic_version(ascending[j]).value());
      // `i <=> j` on the indices is the expected result for each pair, equal when i == j. So the
      // list must never hold two versions of equal precedence.
      EXPECT_EQ(order, i <=> j) << ascending[i] << " against " << ascending[j];
    }
  }
}

// Versions that differ only after '+' have equal precedence.
TEST(SemanticVersionPrecedence, IgnoresBuildMetadata) {
  EXPECT_EQ(compare_precedence(parse_semantic_version("1.0.0+build.9").value(),
                               parse_semantic_version("1.0.0+other").value()),
            std::strong_ordering::equal);
}

}  // namespace
}  // namespace orvane
