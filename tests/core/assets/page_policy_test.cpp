/*
 * Table-driven tests for widen_policy, which takes a configured policy text and a list of hash
 * sources. It returns the policy with each script hash added to script-src and each style hash
 * added to style-src. The cases pin the rules: a directive that receives sources gains 'self'
 * once, and a missing directive is created after the existing ones. Within each kind the sources
 * keep their order, and spacing and empty directives are normalised. Directives that get no
 * sources are left as they are.
 */
#include "assets/page_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// Each source's kind decides which directive it joins; the text is appended verbatim.
constexpr HashSource kScriptA{HashKind::kScript, "'sha256-A'"};
constexpr HashSource kScriptB{HashKind::kScript, "'sha256-B'"};
constexpr HashSource kStyleC{HashKind::kStyle, "'sha256-C'"};

struct PolicyCase {
  const char* name;
  std::string_view policy;
  std::vector<HashSource> sources;
  // The exact policy text expected back.
  std::string_view widened;
};

class WidenPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(WidenPolicyTest, AddsSelfOnceThenTheSourcesOfEachKind) {
  const PolicyCase& c = GetParam();
  EXPECT_EQ(widen_policy(c.policy, c.sources), c.widened);
}

// SelfIsAddedWhenMissing shows 'self' going after the existing sources but before the hashes. The
// created-directive cases show script-src coming before style-src, and a directive being created
// only for a kind that has sources.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidenPolicyTest,
    ::testing::Values(
        PolicyCase{"ScriptSourcesFollowSelfAndInline",
                   "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' "
                   "'unsafe-inline'",
                   {kScriptA, kScriptB},
                   "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-A' 'sha256-B'; "
                   "style-src 'self' 'unsafe-inline'"},
        PolicyCase{"SelfIsAddedWhenMissing",
                   "script-src 'unsafe-inline'",
                   {kScriptA},
                   "script-src 'unsafe-inline' 'self' 'sha256-A'"},
        PolicyCase{"MissingDirectiveIsCreated",
                   "default-src 'self'",
                   {kScriptA, kStyleC},
                   "default-src 'self'; script-src 'self' 'sha256-A'; style-src 'self' 'sha256-C'"},
        PolicyCase{"StyleSourcesGoToStyleSrcOnly",
                   "script-src 'self'; style-src 'self'",
                   {kStyleC},
                   "script-src 'self'; style-src 'self' 'sha256-C'"},
        PolicyCase{"SourcesKeepTheirOrder",
                   "script-src 'self'",
                   {kScriptB, kStyleC, kScriptA},
                   "script-src 'self' 'sha256-B' 'sha256-A'; style-src 'self' 'sha256-C'"},
        PolicyCase{"NoSourcesLeaveThePolicyAsConfigured",
                   "default-src 'self'; img-src 'self' data: https:; object-src 'none'",
                   {},
                   "default-src 'self'; img-src 'self' data: https:; object-src 'none'"},
        PolicyCase{"SpacingIsNormalised",
                   "  default-src   'self' ;script-src 'self';; ",
                   {kScriptA},
                   "default-src 'self'; script-src 'self' 'sha256-A'"},
        PolicyCase{"DirectiveWithoutSourcesKeepsItsName",
                   "upgrade-insecure-requests; script-src 'self'",
                   {},
                   "upgrade-insecure-requests; script-src 'self'"},
        PolicyCase{"EmptyPolicyGetsOnlyTheNeededDirectives",
                   "",
                   {kScriptA},
                   "script-src 'self' 'sha256-A'"}),
    [](const ::testing::TestParamInfo<PolicyCase>& case_info) {
      // Each case's label becomes its test-name suffix, so labels must use only characters allowed
      // in test names.
      return std::string(case_info.param.name);
    });

}  // namespace
}  // namespace orvane
