// Semantic version texts (major.minor.patch[-pre-release][+build]).
//
// The parser is constexpr so that the product version is checked when the
// program is compiled: a malformed built-in version cannot reach a user.
// The pre-release and build parts are views into the parsed text, which must
// therefore outlive the result.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string_view pre_release = {};     // empty when the version has none
  std::string_view build_metadata = {};  // empty when the version has none

  friend constexpr bool operator==(const SemanticVersion&,
                                   const SemanticVersion&) = default;
};

namespace semver_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '-';
}

constexpr std::unexpected<Error> invalid(std::string_view text,
                                         std::string_view reason) {
  return fail("Invalid semantic version \"" + std::string(text) + "\": " +
              std::string(reason));
}

// A number of the version core: "0" or digits without a leading zero.
constexpr Result<std::uint64_t> parse_number(std::string_view digits,
                                             std::string_view text) {
  if (digits.empty() || digits.find_first_not_of("0123456789") !=
                            std::string_view::npos) {
    return invalid(text, "expected major.minor.patch");
  }
  if (digits.size() > 1 && digits.front() == '0') {
    return invalid(text, "a number has a leading zero");
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return invalid(text, "a number is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Numeric identifiers
// of a pre-release may not have a leading zero; those of build metadata may.
constexpr Status check_identifiers(std::string_view part, bool numeric_strict,
                                   std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = part.find('.', start);
    const std::string_view identifier = part.substr(
        start, dot == std::string_view::npos ? std::string_view::npos
                                             : dot - start);
    if (identifier.empty()) return invalid(text, "an identifier is empty");
    bool numeric = true;
    for (char c : identifier) {
      if (!is_identifier_char(c)) {
        return invalid(text, "an identifier has an invalid character");
      }
      numeric = numeric && is_digit(c);
    }
    if (numeric_strict && numeric && identifier.size() > 1 &&
        identifier.front() == '0') {
      return invalid(text, "a numeric identifier has a leading zero");
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace semver_detail

constexpr Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  using namespace semver_detail;
  SemanticVersion version;
  std::string_view core = text;
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    version.build_metadata = core.substr(plus + 1);
    core = core.substr(0, plus);
    if (Status ok = check_identifiers(version.build_metadata, false, text); !ok) {
      return fail(ok.error());
    }
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    if (Status ok = check_identifiers(version.pre_release, true, text); !ok) {
      return fail(ok.error());
    }
  }
  const std::size_t first_dot = core.find('.');
  const std::size_t second_dot = first_dot == std::string_view::npos
                                     ? std::string_view::npos
                                     : core.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) {
    return invalid(text, "expected major.minor.patch");
  }
  const auto major = parse_number(core.substr(0, first_dot), text);
  if (!major) return fail(major.error());
  const auto minor =
      parse_number(core.substr(first_dot + 1, second_dot - first_dot - 1), text);
  if (!minor) return fail(minor.error());
  const auto patch = parse_number(core.substr(second_dot + 1), text);
  if (!patch) return fail(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

namespace semver_detail {

constexpr bool all_digits(std::string_view identifier) {
  return identifier.find_first_not_of("0123456789") == std::string_view::npos;
}

// One dot-separated pre-release identifier against another: numbers by
// value, below any text; texts by their bytes.
constexpr std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros
    return a <=> b;
  }
  if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

}  // namespace semver_detail

// Precedence as semantic versioning defines it: the numbers first, then a
// version with a pre-release below the same version without; build metadata
// is ignored.
constexpr std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  std::string_view left = a.pre_release;
  std::string_view right = b.pre_release;
  while (!left.empty() && !right.empty()) {
    const std::size_t left_dot = left.find('.');
    const std::size_t right_dot = right.find('.');
    const auto order = semver_detail::compare_identifiers(left.substr(0, left_dot),
                                                          right.substr(0, right_dot));
    if (order != 0) return order;
    left = left_dot == std::string_view::npos ? std::string_view() : left.substr(left_dot + 1);
    right = right_dot == std::string_view::npos ? std::string_view() : right.substr(right_dot + 1);
  }
  return left.size() <=> right.size();  // more identifiers rank higher
}

}  // namespace orvane
