/*
 * Tests for decode_command_args, which checks a JSON argument value against a row of named, typed
 * ArgSpecs and returns either a CommandArgs with typed accessors or an error whose text names the
 * command and the bad key. Each test starts from valid_args(), which satisfies kProbeRow, and
 * changes only the keys under test, so a failure points at that change. The parameterized suite
 * pins the exact error text. The plain tests cover which key is reported first, non-object input,
 * empty rows, key case, edge values, binary and dense byte input, and misuse of the accessors.
 */
#include "app/command_args.h"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using nlohmann::json;

// One spec of each ArgType, and the order matters: ReportsTheFirstBadKeyInRowOrder depends on
// "flag" coming before "bytes" here.
const std::vector<ArgSpec> kProbeRow = {{"text", ArgType::string},
                                        {"flag", ArgType::boolean},
                                        {"bytes", ArgType::bytes},
                                        {"data", ArgType::any}};

// Parsed anew on each call, so every test can change its own copy; the byte array holds both
// bounds, 0 and 255.
json valid_args() {
  return json::parse(R"({"text": "hello", "flag": true, "bytes": [0, 255, 7], "data": [1, "two"]})");
}

// One argument of otherwise valid arguments is replaced (or removed when
// `value` is absent); the whole answer text is checked.
struct RejectCase {
  // Used only by PrintTo, so a failing case is reported by this name.
  const char* label;
  const char* key;
  // std::nullopt means the key is erased instead of replaced.
  std::optional<json> value;
  // The complete error text, compared with EXPECT_EQ, so any change in wording fails the case.
  std::string expected;
};

// GoogleTest calls this overload to print the parameter, which keeps failure output to the label.
void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.label; }

class RejectedArgs : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectedArgs, AnswerTheInvalidArgsText) {
  const RejectCase& c = GetParam();
  json args = valid_args();
  if (c.value) {
    // On a JSON object, operator[] replaces the key's value, or adds the key if it is absent.
    args[c.key] = *c.value;
  } else {
    args.erase(c.key);
  }
  auto decoded = decode_command_args("probe", kProbeRow, args);
  // ASSERT rather than EXPECT, so error() is never reached on a successful result.
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().text(), c.expected);
}

// 200 characters long; the matching case expects "a long string" instead of the text itself.
const std::string kLongText(200, 'y');

// Every expected text has the form "invalid args `key` for command `probe`: " followed by a
// detail. Element errors in a byte array add "at index N", for example 256 at index 3 in [0, 1, 2,
// 256]. 18446744073709551615 is the largest unsigned 64-bit value, and it must be printed in full.
// Values tagged with kDenseBytesSubtype are refused for the string, boolean and even the any type.
INSTANTIATE_TEST_SUITE_P(
    Texts, RejectedArgs,
    testing::Values(
        RejectCase{"missing string", "text", std::nullopt,
                   "invalid args `text` for command `probe`: "
                   "command probe missing required key text"},
        RejectCase{"missing any", "data", std::nullopt,
                   "invalid args `data` for command `probe`: "
                   "command probe missing required key data"},
        RejectCase{"number for string", "text", json(5),
                   "invalid args `text` for command `probe`: "
                   "expected a string, found the number 5"},
        RejectCase{"yes for boolean", "flag", json("yes"),
                   "invalid args `flag` for command `probe`: "
                   "expected a boolean, found the string \"yes\""},
        RejectCase{"null for boolean", "flag", json(nullptr),
                   "invalid args `flag` for command `probe`: "
                   "expected a boolean, found null"},
        RejectCase{"zero for boolean", "flag", json(0),
                   "invalid args `flag` for command `probe`: "
                   "expected a boolean, found the number 0"},
        RejectCase{"long text is not repeated", "flag", json(kLongText),
                   "invalid args `flag` for command `probe`: "
                   "expected a boolean, found a long string"},
        RejectCase{"byte 256", "bytes", json::array({0, 1, 2, 256}),
                   "invalid args `bytes` for command `probe`: "
                   "expected a byte (0 to 255), found the number 256 at index 3"},
        RejectCase{"byte -1", "bytes", json::array({-1}),
                   "invalid args `bytes` for command `probe`: "
                   "expected a byte (0 to 255), found the number -1 at index 0"},
        RejectCase{"byte 1.5", "bytes", json::array({1, 1.5}),
                   "invalid args `bytes` for command `probe`: "
                   "expected a byte (0 to 255), found the number 1.5 at index 1"},
        RejectCase{"string element", "bytes", json::array({"x"}),
                   "invalid args `bytes` for command `probe`: "
                   "expected a byte (0 to 255), found the string \"x\" at index 0"},
        RejectCase{"byte null", "bytes", json::array({nullptr}),
                   "invalid args `bytes` for command `probe`: "
                   "expected a byte (0 to 255), found null at index 0"},
        RejectCase{"huge byte", "bytes", json::parse("[18446744073709551615]"),
                   "invalid args `bytes` for command `probe`: "
                   "expected a byte (0 to 255), found the number "
                   "18446744073709551615 at index 0"},
        RejectCase{"string for bytes", "bytes", json("abc"),
                   "invalid args `bytes` for command `probe`: expected an array of "
                   "bytes (integers 0 to 255), found the string \"abc\""},
        RejectCase{"object for bytes", "bytes", json::object(),
                   "invalid args `bytes` for command `probe`: expected an array of "
                   "bytes (integers 0 to 255), found an object"},
        // A dense byte argument is bytes, and nothing else.
        RejectCase{"dense bytes for a string", "text", json::binary({1}, kDenseBytesSubtype),
                   "invalid args `text` for command `probe`: expected a string, found bytes"},
        RejectCase{"dense bytes for a boolean", "flag", json::binary({1}, kDenseBytesSubtype),
                   "invalid args `flag` for command `probe`: expected a boolean, found bytes"},
        RejectCase{"dense bytes for any value", "data", json::binary({}, kDenseBytesSubtype),
                   "invalid args `data` for command `probe`: expected a JSON value, found bytes"}));

// Both "flag" and "bytes" are bad, yet "flag" is reported because it comes first in kProbeRow,
// even though "bytes" was assigned first here; the null for "data" is accepted by ArgType::any.
TEST(DecodeCommandArgs, ReportsTheFirstBadKeyInRowOrder) {
  json args = valid_args();
  args["data"] = nullptr;  // fine: any value
  args["bytes"] = "late";
  args["flag"] = "early";
  auto decoded = decode_command_args("probe", kProbeRow, args);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().text(),
            "invalid args `flag` for command `probe`: "
            "expected a boolean, found the string \"early\"");
}

TEST(DecodeCommandArgs, NonObjectArgumentsCountAsEmpty) {
  // Null, an array, a string and a number all count as having no keys, so the first spec in the
  // row, "text", is reported missing.
  for (const json& args : {json(nullptr), json::array({"hello"}), json("text"), json(3)}) {
    auto decoded = decode_command_args("probe", kProbeRow, args);
    ASSERT_FALSE(decoded.has_value()) << args.dump();
    EXPECT_EQ(decoded.error().text(),
              "invalid args `text` for command `probe`: "
              "command probe missing required key text")
        << args.dump();
  }
}

// With no specs nothing is required, so even a null argument value decodes successfully.
TEST(DecodeCommandArgs, EmptyRowAcceptsAnything) {
  for (const json& args : {json(nullptr), json::object(), valid_args()}) {
    EXPECT_TRUE(decode_command_args("probe", {}, args).has_value()) << args.dump();
  }
}

TEST(DecodeCommandArgs, KeysAreCaseSensitive) {
  json args = valid_args();
  args.erase("text");
  // "Text" does not satisfy the spec "text", so the key is still reported missing.
  args["Text"] = "hello";
  auto decoded = decode_command_args("probe", kProbeRow, args);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().text(),
            "invalid args `text` for command `probe`: "
            "command probe missing required key text");
}

TEST(DecodeCommandArgs, GivesEveryValueThroughItsTypedAccessor) {
  json args = valid_args();
  // A key that is not in the row is ignored and causes no error.
  args["extra"] = "ignored";
  auto decoded = decode_command_args("probe", kProbeRow, args);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  EXPECT_EQ(decoded->string("text"), "hello");
  EXPECT_TRUE(decoded->boolean("flag"));
  EXPECT_EQ(decoded->bytes("bytes"), (std::vector<std::uint8_t>{0, 255, 7}));
  EXPECT_EQ(decoded->any("data"), json::parse(R"([1, "two"])"));
}

TEST(DecodeCommandArgs, AcceptsEdgeValues) {
  json args = valid_args();
  // An empty string, false, an empty array and null are all valid values for their types.
  args["text"] = "";
  args["flag"] = false;
  args["bytes"] = json::array();
  args["data"] = nullptr;
  auto decoded = decode_command_args("probe", kProbeRow, args);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  EXPECT_EQ(decoded->string("text"), "");
  EXPECT_FALSE(decoded->boolean("flag"));
  EXPECT_TRUE(decoded->bytes("bytes").empty());
  EXPECT_TRUE(decoded->any("data").is_null());
}

TEST(DecodeCommandArgs, ByteArraysCarryEveryValueFromZeroTo255) {
  json all = json::array();
  // Builds 0..255 in order, so the check at the end (byte i equals i) shows that no value was
  // clamped, dropped or reordered.
  for (int value = 0; value <= 255; ++value) all.push_back(value);
  json args = valid_args();
  args["bytes"] = all;
  auto decoded = decode_command_args("probe", kProbeRow, args);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  const auto& bytes = decoded->bytes("bytes");
  ASSERT_EQ(bytes.size(), 256u);
  for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i);
}

// The call reader hands a byte array over as a binary value.
TEST(DecodeCommandArgs, TakesBinaryValuesAsBytesAndGivesThemBackAsArraysElsewhere) {
  json args = valid_args();
  // An untagged json::binary is accepted for a bytes spec, while for an any spec it is returned as
  // an array of numbers.
  args["bytes"] = json::binary({0, 255, 7});
  args["data"] = json::binary({1, 2});
  auto decoded = decode_command_args("probe", kProbeRow, args);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  EXPECT_EQ(decoded->bytes("bytes"), (std::vector<std::uint8_t>{0, 255, 7}));
  EXPECT_EQ(decoded->any("data"), json::array({1, 2}));

  json wrong = valid_args();
  wrong["text"] = json::binary({1});
  auto refused = decode_command_args("probe", kProbeRow, wrong);
  ASSERT_FALSE(refused.has_value());
  // For a string spec, a binary value is refused, and the error text calls it an array.
  EXPECT_TRUE(refused.error().text().ends_with(", found an array")) << refused.error().text();
}

// A desktop layer's dense byte argument becomes the command's bytes as it
// is, never copied.
TEST(DecodeCommandArgs, TakesDenseBytesAsTheyAre) {
  // 65536 bytes, each set to 7.
  std::vector<std::uint8_t> file(1 << 16, 7);
  // The buffer address is taken before the move; the pointer check below shows the decoded bytes
  // use this same storage.
  const std::uint8_t* const held = file.data();
  json args = valid_args();
  attach_dense_bytes(args, "bytes", std::move(file));
  // args is moved in so that the decoder can take over the attached buffer.
  auto decoded = decode_command_args("probe", kProbeRow, std::move(args));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  EXPECT_EQ(decoded->bytes("bytes").data(), held);
  EXPECT_EQ(decoded->bytes("bytes"), std::vector<std::uint8_t>(1 << 16, 7));
}

TEST(CommandArgs, ReadingOutsideTheRowIsAProgrammingError) {
  auto decoded = decode_command_args("probe", kProbeRow, valid_args());
  ASSERT_TRUE(decoded.has_value());
  // This asks for a string from a boolean spec. The later lines read absent keys, call any() on a
  // string spec, and read from a default CommandArgs. Every one of these calls must throw
  // std::logic_error.
  EXPECT_THROW((void)decoded->string("flag"), std::logic_error);
  EXPECT_THROW((void)decoded->any("details"), std::logic_error);
  EXPECT_THROW((void)decoded->any("text"), std::logic_error);
  EXPECT_THROW((void)decoded->boolean("missing"), std::logic_error);
  EXPECT_THROW((void)CommandArgs().bytes("bytes"), std::logic_error);
}

}  // namespace
}  // namespace orvane
