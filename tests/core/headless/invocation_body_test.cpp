#include "platform/headless/invocation_body.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using nlohmann::json;

const std::string kText =
    R"({"window":"main","cmd":"export_report","args":{"filename":"a.pdf"},"bytes":[["bytes",300],["none",0],["more",2]]})";

std::string body_with(std::string text, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; ++at) text += static_cast<char>(at * 7 % 256);
  return text;
}

Result<json> read_in_pieces(const std::string& body, std::optional<std::uint64_t> text_length,
                            std::size_t piece) {
  DenseInvocation dense(text_length, body.size());
  for (std::size_t at = 0; at < body.size(); at += piece) {
    dense.take(body.data() + at, std::min(piece, body.size() - at));
  }
  return dense.finish();
}

std::vector<std::uint8_t> bytes_of(const json& value) {
  EXPECT_TRUE(value.is_binary());
  EXPECT_EQ(value.get_binary().subtype(), kDenseBytesSubtype);
  return value.get_binary();
}

// However the connection cuts the body, the call and its bytes come out alike.
TEST(DenseInvocationTest, ReadsTheCallAndItsBytesHoweverTheBodyIsCut) {
  const std::string body = body_with(kText, 302);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{64}, kText.size(), body.size()}) {
    Result<json> call = read_in_pieces(body, kText.size(), piece);
    ASSERT_TRUE(call.has_value()) << piece << ": " << call.error();
    EXPECT_FALSE(call->contains("bytes")) << piece;
    EXPECT_EQ((*call)["cmd"], "export_report");
    const json& args = (*call)["args"];
    EXPECT_EQ(args["filename"], "a.pdf");
    std::vector<std::uint8_t> first(300);
    for (std::size_t at = 0; at < first.size(); ++at) first[at] = static_cast<std::uint8_t>(at * 7 % 256);
    EXPECT_EQ(bytes_of(args["bytes"]), first) << piece;
    EXPECT_TRUE(bytes_of(args["none"]).empty());
    EXPECT_EQ(bytes_of(args["more"]), (std::vector<std::uint8_t>{300 * 7 % 256, 301 * 7 % 256}));
  }
}

TEST(DenseInvocationTest, TakesArgumentsThatAreAbsentOrNull) {
  for (const std::string text : {R"({"window":"main","cmd":"x","bytes":[["b",1]]})",
                                 R"({"window":"main","cmd":"x","args":null,"bytes":[["b",1]]})"}) {
    Result<json> call = read_in_pieces(text + "z", text.size(), 5);
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(bytes_of((*call)["args"]["b"]), (std::vector<std::uint8_t>{'z'}));
  }
}

struct FaultCase {
  std::string name;
  std::string body;
  std::optional<std::uint64_t> text_length;
  std::uint64_t body_length;  // as the request states it
  std::string reason;
};

class DenseInvocationFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DenseInvocationFaultTest, AnswersTheReason) {
  const FaultCase& c = GetParam();
  DenseInvocation dense(c.text_length, c.body_length);
  dense.take(c.body.data(), c.body.size());
  Result<json> call = dense.finish();
  ASSERT_FALSE(call.has_value());
  EXPECT_EQ(call.error(), c.reason);
}

const std::string kLengthText = "the X-Call-Length is not a number within the body's length";
const std::string kFillText = "the bytes the call names do not fill the rest of the body";
const std::string kTwoBytes = R"({"window":"main","cmd":"x","bytes":[["b",2]]})";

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
        FaultCase{"TextCut", kTwoBytes + "zz", 10, kTwoBytes.size() + 2,
                  "the body must be a JSON object"},
        FaultCase{"NamedBadly", R"({"cmd":"x","bytes":[["b"]]})", 27, 27,
                  "the bytes a call names must be [key, size] pairs"},
        FaultCase{"NamedTwice", R"({"args":{"b":1},"bytes":[["b",0]]})", 34, 34,
                  "the byte argument `b` is named twice"},
        FaultCase{"NestedTooDeeply",
                  "{\"args\":" + std::string(2000, '[') + std::string(2000, ']') + "}", 4009, 4009,
                  kCallTooDeepText}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace orvane
