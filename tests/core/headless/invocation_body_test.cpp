/*
 * Tests DenseInvocation, which reads a request body made of a JSON call text of a stated length
 * followed by raw bytes. The call's "bytes" list names [key, size] pairs, and the bytes after the
 * text are cut in that order into binary values under those keys in "args". The body is fed
 * through take in pieces of any size, and finish returns the assembled call or the reason it
 * failed. A judge callback sees the declared byte arguments before any buffer is made, and its
 * failure becomes refusal(). Other tests check that the whole named size is not held in memory
 * before it arrives.
 */
#include "platform/headless/invocation_body.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/resident_memory.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::resident_bytes;

// Names three byte arguments of 300, 0 and 2 bytes, 302 in all, which must match what body_with
// appends.
const std::string kText =
    R"({"window":"main","cmd":"export_report","args":{"filename":"a.pdf"},"bytes":[["bytes",300],["none",0],["more",2]]})";

// Byte i of the tail is i*7 mod 256, so values vary along the body and bytes moved or dropped
// across a piece boundary show up in the comparison.
std::string body_with(std::string text, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; ++at) text += static_cast<char>(at * 7 % 256);
  return text;
}

// A judge that accepts every declaration, for tests that are not about refusal.
Status take_any(const DeclaredBytes&) { return {}; }

// Feeds the body in slices of at most piece bytes, with the last one shorter, so a 10-byte body at
// piece 3 goes in as 3, 3, 3 and 1; the body's own size is given as the stated total length.
Result<json> read_in_pieces(const std::string& body, std::optional<std::uint64_t> text_length,
                            std::size_t piece) {
  DenseInvocation dense(text_length, body.size(), take_any);
  for (std::size_t at = 0; at < body.size(); at += piece) {
    dense.take(body.data() + at, std::min(piece, body.size() - at));
  }
  return dense.finish();
}

// Checks that a value is binary with the dense subtype before comparing its bytes, so a plain JSON
// array of numbers would fail.
std::vector<std::uint8_t> bytes_of(const json& value) {
  EXPECT_TRUE(value.is_binary());
  EXPECT_EQ(value.get_binary().subtype(), kDenseBytesSubtype);
  return value.get_binary();
}

// However the connection cuts the body, the call and its bytes come out alike.
TEST(DenseInvocationTest, ReadsTheCallAndItsBytesHoweverTheBodyIsCut) {
  const std::string body = body_with(kText, 302);
  // A piece of 1 cuts at every boundary, kText.size() ends the first piece exactly where the text
  // ends, and body.size() sends everything at once.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{64}, kText.size(), body.size()}) {
    Result<json> call = read_in_pieces(body, kText.size(), piece);
    ASSERT_TRUE(call.has_value()) << piece << ": " << call.error().text();
    // The "bytes" list is used up in building the arguments and is not left in the call.
    EXPECT_FALSE(call->contains("bytes")) << piece;
    EXPECT_EQ((*call)["cmd"], "export_report");
    const json& args = (*call)["args"];
    EXPECT_EQ(args["filename"], "a.pdf");
    std::vector<std::uint8_t> first(300);
    for (std::size_t at = 0; at < first.size(); ++at) first[at] = static_cast<std::uint8_t>(at * 7 % 256);
    EXPECT_EQ(bytes_of(args["bytes"]), first) << piece;
    EXPECT_TRUE(bytes_of(args["none"]).empty());
    // The count runs on across arguments, so "more" takes bytes 300 and 301, which are 2100 mod
    // 256 = 52 and 2107 mod 256 = 59.
    EXPECT_EQ(bytes_of(args["more"]), (std::vector<std::uint8_t>{300 * 7 % 256, 301 * 7 % 256}));
  }
}

// When "args" is missing or null, an object is made to hold the byte argument.
TEST(DenseInvocationTest, TakesArgumentsThatAreAbsentOrNull) {
  for (const std::string text : {R"({"window":"main","cmd":"x","bytes":[["b",1]]})",
                                 R"({"window":"main","cmd":"x","args":null,"bytes":[["b",1]]})"}) {
    // The single appended "z" is the one byte that "b" names; pieces of 5 split both the text and
    // its tail.
    Result<json> call = read_in_pieces(text + "z", text.size(), 5);
    ASSERT_TRUE(call.has_value()) << call.error().text();
    EXPECT_EQ(bytes_of((*call)["args"]["b"]), (std::vector<std::uint8_t>{'z'}));
  }
}

// One malformed body. name becomes the test's suffix, body_length may differ from what body
// actually holds, and kind is the error kind expected, kOther unless set.
struct FaultCase {
  std::string name;
  std::string body;
  std::optional<std::uint64_t> text_length;
  std::uint64_t body_length;  // as the request states it
  std::string reason;
  ErrorKind kind = ErrorKind::kOther;
};

class DenseInvocationFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DenseInvocationFaultTest, AnswersTheReason) {
  const FaultCase& c = GetParam();
  // The whole body goes in through one take, so only the length checks and the text decide the
  // outcome.
  DenseInvocation dense(c.text_length, c.body_length, take_any);
  dense.take(c.body.data(), c.body.size());
  Result<json> call = dense.finish();
  ASSERT_FALSE(call.has_value());
  EXPECT_EQ(call.error().text(), c.reason);
  EXPECT_EQ(call.error().kind(), c.kind);
}

const std::string kLengthText = "the X-Call-Length is not a number within the body's length";
const std::string kFillText = "the bytes the call names do not fill the rest of the body";
const std::string kTwoBytes = R"({"window":"main","cmd":"x","bytes":[["b",2]]})";

// The length cases cover a missing X-Call-Length, one past the stated body, named sizes that leave
// bytes over or run short, and a stated body longer than what arrived. In the text cases the text
// length equals the body length, so no dense bytes follow. NestedTooDeeply is 8 + 4000 + 1 = 4009
// characters of brackets and must come back with kind kCallTooDeep.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DenseInvocationFaultTest,
    ::testing::Values(
        FaultCase{"NoLength", kTwoBytes + "zz", std::nullopt, kTwoBytes.size() + 2, kLengthText},
        FaultCase{"LengthPastTheBody", kTwoBytes + "zz", kTwoBytes.size() + 3, kTwoBytes.size() + 2,
                  kLengthText},
        FaultCase{"FewerBytesThanNamed", kTwoBytes + "z", kTwoBytes.size(), kTwoBytes.size() + 1,
                  kFillText},
        FaultCase{"MoreBytesThanNamed", kTwoBytes + "zzz", kTwoBytes.size(), kTwoBytes.size() + 3,
                  kFillText},
        FaultCase{"EndedEarly", kTwoBytes + "z", kTwoBytes.size(), kTwoBytes.size() + 2,
                  "the body ended early"},
        // Faults of the text: the body reader's own (not an object, no
        // command) and the call reader's, passed on as the reason (its rules
        // are tested in text/call_json_test.cpp).
        FaultCase{"TextCut", kTwoBytes + "zz", 10, kTwoBytes.size() + 2,
                  "the body must be a JSON object"},
        FaultCase{"NamedBadly", R"({"window":"main","cmd":"x","bytes":[["b"]]})", 43, 43,
                  "the bytes a call names must be [key, size] pairs"},
        FaultCase{"NoCommand", R"({"window":"main","bytes":[["b",0]]})", 35, 35,
                  "\"cmd\" must be a command name"},
        FaultCase{"NamedTwice", R"({"window":"main","cmd":"x","args":{"b":1},"bytes":[["b",0]]})", 60, 60,
                  "the byte argument `b` is named twice"},
        FaultCase{"NestedTooDeeply",
                  "{\"args\":" + std::string(2000, '[') + std::string(2000, ']') + "}", 4009, 4009,
                  kCallTooDeepText, ErrorKind::kCallTooDeep}),
    [](const auto& param_info) { return param_info.param.name; });

// The byte arguments named are judged before any buffer is made for them: a
// refusal is the call's answer, and the rest of the body is read and dropped
// (the connection stays in step) without a byte of it kept.
TEST(DenseInvocationTest, ARefusedCallIsAnsweredWithTheCheckAndKeepsNothing) {
  const std::string text = R"({"window":"splash","cmd":"export_customer_pass","bytes":[["bytes",300]]})";
  std::vector<std::string> judged;
  // The judge records each declaration it is shown, including the origin, which is expected to be
  // local for a body read this way, and it refuses every one.
  DenseInvocation dense(text.size(), text.size() + 300, [&judged](const DeclaredBytes& declared) {
    judged.push_back(std::string(declared.window) + " " + std::string(declared.command) + " " +
                     declared.named[0].key + " " + std::to_string(declared.named[0].size) +
                     (declared.origin == PageOrigin::kLocal ? " local" : " remote"));
    return Status(fail("invalid args `bytes` for command `export_customer_pass`: too large"));
  });
  const std::string body = body_with(text, 300);
  // Pieces of 7 bytes, so the text reaches the reader over several takes.
  for (std::size_t at = 0; at < body.size(); at += 7) {
    dense.take(body.data() + at, std::min<std::size_t>(7, body.size() - at));
  }
  // Exactly one judgement, although the text and its bytes came in many pieces.
  EXPECT_EQ(judged, (std::vector<std::string>{"splash export_customer_pass bytes 300 local"}));
  ASSERT_TRUE(dense.refusal().has_value());
  // The refusal keeps the judge's message word for word.
  EXPECT_EQ(*dense.refusal(), "invalid args `bytes` for command `export_customer_pass`: too large");
  EXPECT_FALSE(dense.finish().has_value());
}

// A call that names a file and sends little of it holds what it sent, not
// what it named (the whole size was made and filled with zeros at once).
TEST(DenseInvocationTest, HoldsWhatHasArrivedNotWhatWasNamed) {
  // Names 50,000,000 bytes but sends only 1000 of them after the text.
  constexpr std::size_t kNamed = 50'000'000;
  const std::string text =
      R"({"window":"main","cmd":"export_report","bytes":[["bytes",)" + std::to_string(kNamed) + "]]}";
  const std::size_t before = resident_bytes();
  DenseInvocation dense(text.size(), text.size() + kNamed, take_any);
  const std::string body = body_with(text, 1000);
  dense.take(body.data(), body.size());
  // A quarter of the named size, 12,500,000 bytes, is the limit, which a buffer of the full named
  // size filled at once would pass.
  EXPECT_LT(resident_bytes(), before + kNamed / 4);
  EXPECT_FALSE(dense.refusal().has_value());
  // The stated body is still far from complete, so finishing reports that it ended early.
  EXPECT_EQ(dense.finish().error().text(), "the body ended early");
}

}  // namespace
}  // namespace orvane
