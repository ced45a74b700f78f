/*
 * Checks the call reader, which reads like nlohmann's parser except that integer arrays of bytes
 * directly under a top-level "args" object come back as binary values. It also checks the
 * dense-byte helpers: taking named byte arguments out of a call's "bytes" list, ArrivingBytes
 * buffers that fill as bytes arrive, and attaching bytes to arguments. unpack turns binary members
 * back into arrays, so each read can be compared with json::parse of the same text, proving
 * nothing else differs. Refused texts are checked against json::accept too. Nesting must stop at
 * kMaxCallDepth with an error, however deep the text goes.
 */
#include "text/call_json.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/resident_memory.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing_support::resident_bytes;

// The members of "args" that came back as bytes, and the value with them
// turned back into arrays, which must be what the library's parser reads.
struct Read {
  // Names of the "args" members that were read as binary.
  std::set<std::string> packed;
  // The whole value, with those members turned back into arrays.
  json plain;
};

// Takes the value by value so it can rewrite "args" in place. Only the members parse_call_json may
// pack, directly inside a top-level "args" object, are looked at.
Read unpack(json value) {
  Read read;
  // The checks run in this order so that texts whose top is an array or a number, or whose "args"
  // is missing or not an object, give an empty set. Without them, operator[] would throw on an
  // array or insert a null "args" into an object.
  if (value.is_object() && value.contains("args") && value["args"].is_object()) {
    for (auto& [key, member] : value["args"].items()) {
      if (!member.is_binary()) continue;
      read.packed.insert(key);
      member = as_plain_json(std::move(member));
    }
  }
  read.plain = std::move(value);
  return read;
}

struct CallCase {
  const char* label;
  std::string text;
  std::set<std::string> packed;  // members of "args" read as bytes
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.label; }

class CallJson : public testing::TestWithParam<CallCase> {};

// Two checks: exactly the expected members become bytes, and after unpacking the value equals the
// library's own parse, so packing loses nothing.
TEST_P(CallJson, ReadsWhatTheParserReadsWithByteArraysAsBytes) {
  const CallCase& c = GetParam();
  Result<json> read = parse_call_json(c.text);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  Read unpacked = unpack(std::move(*read));
  EXPECT_EQ(unpacked.packed, c.packed);
  EXPECT_EQ(unpacked.plain, json::parse(c.text));
}

// An array is packed only when every element is an unsigned integer from 0 to 255 written without
// fraction or exponent. One bad element (256, -1, 1.0, 2E1, a string, null, true) leaves the whole
// array plain. An empty array packs to empty bytes. With a duplicated key, the later value is the
// one kept, as the library keeps it. Arrays deeper inside "args", beside it, or under an "args"
// that is no top-level object stay arrays.
INSTANTIATE_TEST_SUITE_P(
    Texts, CallJson,
    testing::Values(
        CallCase{"page message", R"({"cmd":"x","args":{"bytes":[137,80,78,71,0,255]}})",
                 {"bytes"}},
        CallCase{"host invocation, arguments first",
                 R"({"args":{"bytes":[1],"filename":"a.pdf"},"window":"main","cmd":"x"})",
                 {"bytes"}},
        CallCase{"spaces everywhere",
                 "{ \"args\" : { \"b\" : [ 0 ,\n\t1\r, 2 ] , \"c\": [ ] } }", {"b", "c"}},
        CallCase{"spaces after commas and at the end", R"({"args":{"b":[1, 22,  255 , 0 ]}})",
                 {"b"}},
        CallCase{"every length near the end", R"({"args":{"b":[0,9,10,99,100,255]}})", {"b"}},
        CallCase{"a leading zero after plain ones", R"({"args":{"b":[1,2,3,0]}})", {"b"}},
        CallCase{"two arrays and other members",
                 R"({"args":{"a":[9],"s":"t","o":{"n":[1,2]},"b":[10,100,200]}})", {"a", "b"}},
        CallCase{"the last member wins", R"({"args":{"b":"x","b":[5]}})", {"b"}},
        CallCase{"256", R"({"args":{"b":[1,256]}})", {}},
        CallCase{"a sign", R"({"args":{"b":[-1]}})", {}},
        CallCase{"a fraction", R"({"args":{"b":[1.5]}})", {}},
        CallCase{"a whole number with a fraction", R"({"args":{"b":[1.0]}})", {}},
        CallCase{"an exponent", R"({"args":{"b":[1e2]}})", {}},
        CallCase{"a capital exponent", R"({"args":{"b":[2E1]}})", {}},
        CallCase{"a long number", R"({"args":{"b":[18446744073709551615]}})", {}},
        CallCase{"a string", R"({"args":{"b":[1,"2"]}})", {}},
        CallCase{"null", R"({"args":{"b":[null]}})", {}},
        CallCase{"a nested array", R"({"args":{"b":[[1]]}})", {}},
        CallCase{"an object", R"({"args":{"b":[{}]}})", {}},
        CallCase{"a byte after a bad element", R"({"args":{"b":[true,1]}})", {}},
        CallCase{"arrays deeper down", R"({"args":{"o":{"b":[1,2]}},"top":[3]})", {}},
        CallCase{"arguments that are an array", R"({"cmd":"x","args":[1,2]})", {}},
        CallCase{"args below the top", R"({"x":{"args":{"b":[1]}}})", {}},
        CallCase{"not an object", R"([{"args":{"b":[1]}}])", {}},
        CallCase{"an object after an args key in an array", R"([{"args":1},{"b":[1]}])", {}},
        CallCase{"a plain value", "7", {}}));

// Each text must be refused by both readers, so the reader accepts no more than the library does.
// The cases cover leading zeros, trailing or doubled commas, missing separators, unbalanced
// brackets, trailing text and an invalid byte inside an array.
TEST(CallJson, RefusesWhatIsNotJson) {
  for (const char* text :
       {"", "{", R"({"args":{"b":[1,2)", R"({"args":{"b":[1,]}})", R"({"args":{"b":[01]}})",
        R"({"args":{"b":[1 2]}})", R"({"args":{"b":[,1]}})", R"({"args":{"b":[1]})",
        R"({"args":{"b":[1,2,3,4,5,6,007]}})", R"({"args":{"b":[1,2,3,4, ]}})",
        R"({"args":{"b":[1,2,3,4,5,6,7,8,9]]}})",
        R"({"args":{"b":[1]}} x)", R"({"args":{"b":[1]]}})", "{\"args\":{\"b\":[1,\xff]}}"}) {
    Result<json> read = parse_call_json(text);
    EXPECT_FALSE(read.has_value()) << text;
    EXPECT_FALSE(json::accept(text)) << text;
  }
}

TEST(CallJson, ReadsALargeFileByteForByte) {
  // One mebibyte (1,048,576 bytes) from a fixed seed, so any failure repeats.
  std::vector<std::uint8_t> file(1 << 20);
  std::mt19937 random(7);
  for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(random());
  const json call = {{"cmd", "x"}, {"args", {{"bytes", file}}}};
  // As pages write it, and with a line and spaces around every element.
  for (const std::string& text : {call.dump(), call.dump(1)}) {
    Result<json> read = parse_call_json(text);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    const json& bytes = (*read)["args"]["bytes"];
    ASSERT_TRUE(bytes.is_binary());
    // The binary container derives from std::vector, so the cast compares the bytes alone, without
    // the subtype.
    EXPECT_EQ(static_cast<const std::vector<std::uint8_t>&>(bytes.get_binary()), file);
  }
}

// Every length across the reader's eight-character steps, with and without
// spaces, and bytes of every width.
TEST(CallJson, ReadsArraysOfEveryShortLength) {
  std::mt19937 random(11);
  // Sizes 1 to 70 take the end of an array through many positions within the reader's steps, in
  // compact and in indented text.
  for (std::size_t size = 1; size <= 70; ++size) {
    std::vector<std::uint8_t> file(size);
    for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(random() >> (random() % 8));
    const json call = {{"args", {{"bytes", file}}}};
    for (const std::string& text : {call.dump(), call.dump(1)}) {
      Result<json> read = parse_call_json(text);
      ASSERT_TRUE(read.has_value()) << read.error().text();
      const json& bytes = (*read)["args"]["bytes"];
      ASSERT_TRUE(bytes.is_binary()) << text;
      EXPECT_EQ(static_cast<const std::vector<std::uint8_t>&>(bytes.get_binary()), file) << text;
    }
  }
}

// `levels` containers in all: the call, its arguments, and arrays or
// objects below them.
std::string call_nested(int levels, bool objects) {
  const int below = levels - 2;
  const std::string open = objects ? "{\"a\":" : "[";
  std::string text = "{\"args\":{\"b\":";
  for (int level = 0; level < below; ++level) text += open;
  text += '1';
  text.append(static_cast<std::size_t>(below), objects ? '}' : ']');
  return text + "}}";
}

// The deepest allowed text must read. One level more must fail with kCallTooDeepText, and so must
// 300,000 levels, which a reader recursing once per level could not survive.
TEST(CallJson, NestingStopsAtTheLimitWithoutRecursing) {
  for (const bool objects : {false, true}) {
    Result<json> deepest = parse_call_json(call_nested(kMaxCallDepth, objects));
    ASSERT_TRUE(deepest.has_value()) << deepest.error().text();
    EXPECT_TRUE((*deepest)["args"]["b"].is_structured());
    for (const int levels : {kMaxCallDepth + 1, 300000}) {
      Result<json> read = parse_call_json(call_nested(levels, objects));
      ASSERT_FALSE(read.has_value()) << levels;
      EXPECT_EQ(read.error().text(), kCallTooDeepText) << levels;
    }
  }
}

// Binary becomes an array of its byte values, empty binary an empty array, and any other value is
// returned as it is.
TEST(CallJson, PlainJsonGivesBytesBackAsTheirArray) {
  EXPECT_EQ(as_plain_json(json::binary({0, 7, 255})), json::array({0, 7, 255}));
  EXPECT_EQ(as_plain_json(json::binary({})), json::array());
  EXPECT_EQ(as_plain_json(json{{"a", 1}}), (json{{"a", 1}}));
}


// ---------------------------------------------------------------------------
// Dense byte arguments

struct NamedCase {
  const char* label;
  std::string call;
  // The pairs expected, in call order, when `refused` is empty.
  std::vector<DenseBytes> named;  // when read
  std::string refused;            // the reason, when refused
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.label; }

class DenseBytesNamed : public testing::TestWithParam<NamedCase> {};

// take_dense_bytes reads the top-level "bytes" list of [key, size] pairs and, on success, removes
// it from the call while "cmd" stays.
TEST_P(DenseBytesNamed, AreTakenOutOfTheCallOrRefusedWithAReason) {
  const NamedCase& c = GetParam();
  json call = json::parse(c.call);
  Result<std::vector<DenseBytes>> named = take_dense_bytes(call);
  // A non-empty reason marks a case that must fail with exactly that text.
  if (!c.refused.empty()) {
    ASSERT_FALSE(named.has_value());
    EXPECT_EQ(named.error().text(), c.refused);
    return;
  }
  ASSERT_TRUE(named.has_value()) << named.error().text();
  EXPECT_EQ(*named, c.named);
  EXPECT_FALSE(call.contains("bytes"));
  EXPECT_EQ(call.value("cmd", ""), "x");
}

constexpr const char* kPairsText = "the bytes a call names must be [key, size] pairs";
// kMaxCallBytes as text: with the one-byte "a", a "b" of this size is one byte over the limit.
const std::string kMost = std::to_string(kMaxCallBytes);

// A call naming `count` byte arguments of no bytes, and what is read of it.
std::string naming(std::size_t count) {
  std::string call = R"({"cmd":"x","bytes":[)";
  for (std::size_t at = 0; at < count; ++at) call += (at ? ",[\"k" : "[\"k") + std::to_string(at) + "\",0]";
  return call + "]}";
}
// The pairs naming(count) should read as, in the same order.
std::vector<DenseBytes> named_empty(std::size_t count) {
  std::vector<DenseBytes> named;
  for (std::size_t at = 0; at < count; ++at) named.push_back({"k" + std::to_string(at), 0});
  return named;
}

// Names past kMaxDenseArguments are refused before any is compared with
// another, so 200,000 of them cost no more than reading their text (each
// compared with every earlier one, they took a minute).
constexpr const char* kTooManyNamesText = "a call names at most 8 byte arguments";

// Sizes add across names, and their sum may equal kMaxCallBytes but not exceed it; a size near the
// unsigned 64-bit maximum is refused as too large, not as malformed. Any pair that is not a text
// key with a non-negative whole size gives kPairsText, as do arguments that are neither an object
// nor null. A key listed twice, or already a member of "args", is refused by name.
INSTANTIATE_TEST_SUITE_P(
    Calls, DenseBytesNamed,
    testing::Values(
        NamedCase{"none", R"({"cmd":"x","args":{"a":1}})", {}, ""},
        NamedCase{"one", R"({"cmd":"x","args":{"filename":"a.pdf"},"bytes":[["bytes",42]]})",
                  {{"bytes", 42}}, ""},
        NamedCase{"in order, empty ones too", R"({"cmd":"x","bytes":[["b",0],["a",3]]})",
                  {{"b", 0}, {"a", 3}}, ""},
        NamedCase{"null arguments", R"({"cmd":"x","args":null,"bytes":[["a",1]]})", {{"a", 1}},
                  ""},
        NamedCase{"the most a call may hold",
                  R"({"cmd":"x","bytes":[["a",1],["b",)" + std::to_string(kMaxCallBytes - 1) + "]]}",
                  {{"a", 1}, {"b", kMaxCallBytes - 1}}, ""},
        NamedCase{"one byte more", R"({"cmd":"x","bytes":[["a",1],["b",)" + kMost + "]]}", {},
                  "the byte arguments are larger than a call may be"},
        NamedCase{"far more", R"({"cmd":"x","bytes":[["a",18446744073709551615]]})", {},
                  "the byte arguments are larger than a call may be"},
        NamedCase{"not an array", R"({"cmd":"x","bytes":{"a":1}})", {}, kPairsText},
        NamedCase{"a key alone", R"({"cmd":"x","bytes":["a"]})", {}, kPairsText},
        NamedCase{"a key without its size", R"({"cmd":"x","bytes":[["a"]]})", {}, kPairsText},
        NamedCase{"three members", R"({"cmd":"x","bytes":[["a",1,2]]})", {}, kPairsText},
        NamedCase{"a negative size", R"({"cmd":"x","bytes":[["a",-1]]})", {}, kPairsText},
        NamedCase{"a fraction", R"({"cmd":"x","bytes":[["a",1.5]]})", {}, kPairsText},
        NamedCase{"a size as text", R"({"cmd":"x","bytes":[["a","1"]]})", {}, kPairsText},
        NamedCase{"a key that is no text", R"({"cmd":"x","bytes":[[1,1]]})", {}, kPairsText},
        NamedCase{"arguments that are no object", R"({"cmd":"x","args":[1],"bytes":[]})", {},
                  kPairsText},
        NamedCase{"the most names", naming(kMaxDenseArguments), named_empty(kMaxDenseArguments), ""},
        NamedCase{"one name more", naming(kMaxDenseArguments + 1), {}, kTooManyNamesText},
        NamedCase{"200,000 names", naming(200'000), {}, kTooManyNamesText},
        NamedCase{"a key named twice", R"({"cmd":"x","bytes":[["a",1],["a",2]]})", {},
                  "the byte argument `a` is named twice"},
        NamedCase{"a key also in the arguments",
                  R"({"cmd":"x","args":{"a":[1]},"bytes":[["a",1]]})", {},
                  "the byte argument `a` is named twice"}));

// A buffer for a size named holds only the bytes that have arrived: naming
// 50,000,000 bytes and sending a few makes the process no larger (the whole
// size was filled with zeros at once before).
TEST(ArrivingBytes, TouchOnlyWhatHasArrived) {
  constexpr std::size_t kNamed = 50'000'000;
  // Resident memory is read before the buffer is made, so only growth caused by the buffer and its
  // one appended piece counts.
  const std::size_t before = resident_bytes();
  Result<ArrivingBytes> buffer = ArrivingBytes::make(kNamed);
  ASSERT_TRUE(buffer.has_value()) << buffer.error().text();
  const std::vector<std::uint8_t> piece(1000, 7);
  EXPECT_EQ(buffer->append(piece), piece.size());
  // The allowed growth, kNamed / 4 or 12,500,000 bytes, is far below the 50,000,000 a buffer
  // touched in full would use.
  EXPECT_LT(resident_bytes(), before + kNamed / 4);
  EXPECT_EQ(buffer->filled(), piece.size());
  EXPECT_EQ(buffer->rest(), kNamed - piece.size());
}

// make(5) and {1, 2} leave room for 3, however much is asked. One byte written into the room
// counts only after keep(1), leaving 2. append then takes 4 and 5, drops 6 and returns 2, and a
// full buffer offers no room.
TEST(ArrivingBytes, FillFromEndToEndAndTakeNoMoreThanNamed) {
  Result<ArrivingBytes> buffer = ArrivingBytes::make(5);
  ASSERT_TRUE(buffer.has_value());
  const std::vector<std::uint8_t> first = {1, 2};
  EXPECT_EQ(buffer->append(first), 2U);
  std::span<std::uint8_t> room = buffer->room(100);
  ASSERT_EQ(room.size(), 3U);
  room[0] = 3;
  buffer->keep(1);  // one byte of the room was read into
  EXPECT_EQ(buffer->rest(), 2U);
  const std::vector<std::uint8_t> last = {4, 5, 6};
  EXPECT_EQ(buffer->append(last), 2U);
  EXPECT_TRUE(buffer->room(100).empty());
  EXPECT_EQ(std::move(*buffer).take(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST(ArrivingBytes, RefuseASizeNoMemoryCanHold) {
  // A size no allocation can hold comes back as an error naming the size, not as an exception.
  Result<ArrivingBytes> buffer = ArrivingBytes::make(std::numeric_limits<std::size_t>::max());
  ASSERT_FALSE(buffer.has_value());
  EXPECT_EQ(buffer.error().text(),
            "there is no memory for its " +
                std::to_string(std::numeric_limits<std::size_t>::max()) + " bytes");
}

// Attached bytes are binary marked with kDenseBytesSubtype, empty bytes are allowed, and
// as_plain_json turns them back into the plain array.
TEST(DenseBytes, GoIntoTheArgumentsMarkedDense) {
  json args;
  attach_dense_bytes(args, "bytes", {1, 2, 255});
  attach_dense_bytes(args, "empty", {});
  ASSERT_TRUE(args["bytes"].is_binary());
  EXPECT_EQ(static_cast<const std::vector<std::uint8_t>&>(args["bytes"].get_binary()),
            (std::vector<std::uint8_t>{1, 2, 255}));
  EXPECT_EQ(args["bytes"].get_binary().subtype(), kDenseBytesSubtype);
  EXPECT_TRUE(args["empty"].get_binary().empty());
  EXPECT_EQ(as_plain_json(args["bytes"]), json::array({1, 2, 255}));
}

}  // namespace
}  // namespace orvane
