// The update endpoint's reply: which releases are offered (only newer ones),
// and the reason given for each reply that is not of the expected shape.
#include "updater/update_release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using nlohmann::json;

// Every reply below is judged against this installed version, 1.4.2.
const SemanticVersion kInstalled = parse_semantic_version("1.4.2").value();

// This builds a reply in which every field is valid, so each test changes only what it is testing.
// The notes hold markup so the tests can show it is kept unchanged.
json release(std::string version) {
  return {{"version", std::move(version)},
          {"notes", "<img src=x onerror=alert(1)> Faster calendar"},
          {"url", "https://portal.orvane.example/downloads/orvane-1.5.0"},
          {"signature", "c2lnbmF0dXJl"}};
}

// Every reply read this way arrives with status 200 and the JSON serialized to text.
Result<std::optional<UpdateRelease>> read(const json& reply) {
  return read_release_reply(200, reply.dump(), kInstalled);
}

TEST(ReleaseReply, OffersOnlyAVersionAboveTheInstalledOne) {
  struct Case {
    std::string version;
    bool offered;
  };
  // The order follows semantic-version precedence, not text order. "1.4.10" is above "1.4.2" even
  // though it sorts below it as text. Build metadata is ignored, so "1.4.2+rebuild" equals the
  // installed version. "1.4.2-rc.1" ranks below 1.4.2, while "1.4.3-beta.1" still ranks above it.
  const std::vector<Case> cases = {{"1.4.3", true},          {"1.5.0", true},  {"2.0.0", true},
                                   {"1.4.10", true},         {"1.4.2", false}, {"1.4.2+rebuild", false},
                                   {"1.4.2-rc.1", false},    {"1.3.9", false}, {"0.9.0", false},
                                   {"1.4.3-beta.1", true}};
  for (const Case& c : cases) {
    const auto offered = read(release(c.version));
    // The reply must be read without error; only then does the inner optional say whether a
    // release is offered.
    ASSERT_TRUE(offered.has_value()) << c.version << ": " << offered.error().text();
    EXPECT_EQ(offered->has_value(), c.offered) << c.version;
  }
}

TEST(ReleaseReply, KeepsNotesAndVersionAsTheyCame) {
  const auto offered = read(release("1.5.0")).value();
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(*offered, (UpdateRelease{.version = "1.5.0",
                                     .notes = "<img src=x onerror=alert(1)> Faster calendar",
                                     .package_url = "https://portal.orvane.example/downloads/orvane-1.5.0",
                                     .signature = "c2lnbmF0dXJl"}));
  // Missing notes and null notes both read as empty text, whereas notes given as an array are
  // refused in the next test.
  json without_notes = release("1.5.0");
  without_notes.erase("notes");
  json null_notes = release("1.5.0");
  null_notes["notes"] = nullptr;
  EXPECT_EQ(read(without_notes).value()->notes, "");
  EXPECT_EQ(read(null_notes).value()->notes, "");
}

TEST(ReleaseReply, NoContentMeansNothingNewer) {
  // Status 204 with an empty body is a success with no release. The same empty body under status
  // 200 is refused as "not a JSON object".
  const auto none = read_release_reply(204, "", kInstalled);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST(ReleaseReply, ARepliesOfAnotherShapeAreRefusedWithTheirReason) {
  // `with` and `without` each change one field of an otherwise valid reply, so each expected
  // reason can only come from that field.
  auto with = [](const char* name, json value) {
    json reply = release("1.5.0");
    reply[name] = std::move(value);
    return reply.dump();
  };
  auto without = [](const char* name) {
    json reply = release("1.5.0");
    reply.erase(name);
    return reply.dump();
  };
  struct Case {
    std::string body;
    std::string reason;
  };
  // An empty signature is reported the same as a missing one. A missing url gets the https message
  // rather than a "missing" one. A two-part "1.5" is not accepted as a version.
  const std::vector<Case> cases = {
      {"", "it is not a JSON object."},
      {"<html>busy</html>", "it is not a JSON object."},
      {"[]", "it is not a JSON object."},
      {without("version"), "\"version\" is missing or not text."},
      {with("version", 150), "\"version\" is missing or not text."},
      {with("version", "1.5"), "\"version\" is not a version."},
      {with("version", "v1.5.0"), "\"version\" is not a version."},
      {with("version", "1.5.0<script>"), "\"version\" is not a version."},
      {with("notes", json::array()), "\"notes\" is not text."},
      {with("url", "http://portal.orvane.example/downloads/orvane-1.5.0"), "\"url\" is not an https address."},
      {with("url", "file:///tmp/orvane"), "\"url\" is not an https address."},
      {without("url"), "\"url\" is not an https address."},
      {with("signature", ""), "\"signature\" is missing or not text."},
      {without("signature"), "\"signature\" is missing or not text."},
  };
  for (const Case& c : cases) {
    const auto read_back = read_release_reply(200, c.body, kInstalled);
    ASSERT_FALSE(read_back.has_value()) << c.body;
    // Each refusal is the shared prefix followed by the reason for that case.
    EXPECT_EQ(read_back.error().text(), kInvalidReleaseReplyPrefix + c.reason) << c.body;
  }
}

// A release's trusted comment names its version as one word among words
// separated by spaces or tabs, "version:" and the version exactly as offered,
// and names no other.
TEST(ReleaseSignature, TheTrustedCommentNamesTheOfferedVersionAsOneWord) {
  struct Case {
    std::string comment;
    bool names;
  };
  // Words are split on spaces or tabs, and one word must equal "version:1.5.0" exactly. A trailing
  // comma, a different case, a longer prefix or extra version digits all break the match. A second
  // "version:" word is refused even when it repeats the same version.
  const std::vector<Case> cases = {
      {"version:1.5.0", true},
      {"orvane-bookings version:1.5.0", true},
      {"timestamp:1700000000\tfile:orvane-bookings\tversion:1.5.0", true},
      {"version:1.5.0 built on the release machine", true},
      {"", false},
      {"orvane test package", false},
      {"1.5.0", false},
      {"version:1.4.2", false},
      {"version:1.5.0.1", false},
      {"version:1.5.00", false},
      {"version:v1.5.0", false},
      {"version:1.5.0-rc.1", false},
      {"version:1.5.0+build.7", false},
      {"version: 1.5.0", false},
      {"Version:1.5.0", false},
      {"release-version:1.5.0", false},
      {"orvane-bookings-version:1.5.0", false},
      {"version:1.5.0,", false},
      {"version:1.5.0 version:1.4.2", false},
      {"version:1.4.2 version:1.5.0", false},
      {"version:1.5.0 version:1.5.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trusted_comment_names_version(c.comment, "1.5.0"), c.names) << c.comment;
  }
  // Build metadata matches when the offered version carries the same metadata, because the word is
  // compared with the offered text exactly.
  EXPECT_TRUE(trusted_comment_names_version("version:1.5.0+build.7", "1.5.0+build.7"));
  // This pins the wording used when the signed version differs.
  EXPECT_EQ(signed_for_another_version_text("1.5.0"), "The update package's signature is not for version 1.5.0.");
}

// The processor a release is built for is one word too: "arch:" and the
// name exactly, and no other "arch:" word.
TEST(ReleaseSignature, TheTrustedCommentNamesTheProcessorAsOneWord) {
  struct Case {
    std::string comment;
    bool names;
  };
  // The "arch:" word follows the same rules as "version:": exact case, no space after the colon,
  // no trailing punctuation, and only one such word.
  const std::vector<Case> cases = {
      {"orvane-bookings version:1.5.0 arch:x86_64", true},
      {"arch:x86_64\tversion:1.5.0", true},
      {"orvane-bookings version:1.5.0", false},
      {"version:1.5.0 arch:aarch64", false},
      {"version:1.5.0 arch: x86_64", false},
      {"version:1.5.0 Arch:x86_64", false},
      {"version:1.5.0 arch:x86_64,", false},
      {"version:1.5.0 arch:x86_64 arch:aarch64", false},
      {"version:1.5.0 arch:x86_64 arch:x86_64", false},
  };
  for (const Case& c : cases) {
    // The name "x86_64" is passed directly rather than taken from the build, so these cases give
    // the same result on any processor.
    EXPECT_EQ(trusted_comment_names_processor(c.comment, "x86_64"), c.names) << c.comment;
  }
}

}  // namespace
}  // namespace orvane
