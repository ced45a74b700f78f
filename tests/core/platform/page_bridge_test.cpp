/*
 * Tests the page bridge. It covers classifying addresses as the program's own asset origin,
 * granting page permissions and navigations, the injected host object script, and parsing page
 * messages. It also covers `CallAwaitingBytes`, which holds a call that names byte arguments until
 * their pieces arrive as request bodies. The call is then handed on with binary arguments, or
 * refused through its own respond callback. `bytes_request_argument` maps a POST to the bytes
 * address onto the index of the argument it fills.
 */
#include "platform/gtk/page_bridge.h"
#include "platform/host_object.h"
#include "app/command_args.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using nlohmann::json;

struct AddressCase {
  // `own` means the address is expected to be local, or, in the navigation test, allowed.
  std::string address;
  bool own;
};

TEST(PageOriginTest, OnlyPagesBelowTheAssetOriginAreLocal) {
  // Only the exact lowercase scheme and the host "localhost" followed by a path count as local.
  // Ports, user parts, longer host names, other hosts and other schemes are all remote.
  const std::vector<AddressCase> cases = {
      {"orvane://localhost/index.html", true},
      {"orvane://localhost/", true},
      {"orvane://localhost/guide/index.html?x=1#top", true},
      {"orvane://localhost", false},  // WebKit always adds the "/"
      {"orvane://localhost.evil/index.html", false},
      {"orvane://localhost@evil/index.html", false},
      {"orvane://localhost:8080/index.html", false},
      {"orvane://other/index.html", false},
      {"ORVANE://LOCALHOST/index.html", false},
      {"https://localhost/index.html", false},
      {"http://127.0.0.1/index.html", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const AddressCase& c : cases) {
    // Each address is appended to a failure so the offending case is visible.
    EXPECT_EQ(page_origin_of(c.address), c.own ? PageOrigin::kLocal : PageOrigin::kRemote)
        << c.address;
  }
}

struct PermissionCase {
  PagePermission permission;
  std::string address;
  bool granted;
};

TEST(PagePermissionTest, OnlyTheProgramsOwnPagesGetTheCameraAndNothingElse) {
  // Only the camera and the device list are granted, and only to local pages. A blob address that
  // wraps the local origin is still refused.
  const std::vector<PermissionCase> cases = {
      {PagePermission::kCamera, "orvane://localhost/index.html", true},
      {PagePermission::kDeviceList, "orvane://localhost/index.html#clients", true},
      {PagePermission::kOther, "orvane://localhost/index.html", false},
      {PagePermission::kCamera, "orvane://localhost.evil/index.html", false},
      {PagePermission::kCamera, "https://example.com/", false},
      {PagePermission::kDeviceList, "blob:orvane://localhost/6f1c2a", false},
      {PagePermission::kCamera, "about:blank", false},
      {PagePermission::kCamera, "", false},
  };
  for (const PermissionCase& c : cases) {
    EXPECT_EQ(grants_page_permission(c.permission, c.address), c.granted)
        << static_cast<int>(c.permission) << " " << c.address;
  }
}

TEST(NavigationTest, StaysOnTheProgramsOwnPages) {
  // Besides local pages, only exact "about:blank" and "about:srcdoc" are allowed, plus blob
  // addresses of the local origin. A fragment on the blank page, or a blob of another origin, is
  // refused.
  const std::vector<AddressCase> cases = {
      {"orvane://localhost/index.html", true},
      {"orvane://localhost/splash.html#again", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"blob:orvane://localhost/6f1c2a", true},
      {"blob:https://example.com/6f1c2a", false},
      {"https://example.com/", false},
      {"http://orvane.localhost/", false},
      {"file:///home/someone/dropped.json", false},
      {"data:text/html,<p>hi</p>", false},
      {"javascript:alert(1)", false},
      {"about:blank#x", false},
      {"orvane://elsewhere/index.html", false},
  };
  for (const AddressCase& c : cases) {
    EXPECT_EQ(allows_navigation_to(c.address), c.own) << c.address;
  }
}

TEST(AssetAddressTest, PagesLoadFromTheAssetOrigin) {
  EXPECT_EQ(asset_address("index.html"), "orvane://localhost/index.html");
  // A leading slash is dropped, so "index.html" and "/splash.html" both land directly under the
  // origin's root.
  EXPECT_EQ(asset_address("/splash.html"), "orvane://localhost/splash.html");
  EXPECT_EQ(page_origin_of(asset_address("index.html")), PageOrigin::kLocal);
}

TEST(HostObjectScriptTest, InstallsTheSharedHostObjectOverTheRegisteredHandler) {
  // The script applies the host object's source as a function to three arguments: the registered
  // message handler, `JSON` and a `fetch` bound to `window`. It ends with a newline.
  const std::string& script = webkit_host_object_script();
  const std::string head = "(" + std::string(host_object_source()) + ")(";
  EXPECT_TRUE(script.starts_with(head));
  EXPECT_TRUE(script.ends_with(")(window.webkit.messageHandlers." + std::string(kBridgeHandlerName) +
                               ", JSON, window.fetch.bind(window)));\n"));
  // The source must contain the quoted global name and must build messages with a `cmd` field,
  // which `parse_page_message` reads back as the name.
  EXPECT_NE(host_object_source().find("'__ORVANE__'"), std::string_view::npos);
  EXPECT_NE(host_object_source().find("cmd: name"), std::string_view::npos);
}

// ---------------------------------------------------------------------------
// Messages from the host object

struct MessageCase {
  std::string name;
  std::string text;
  // An empty command marks a message that `parse_page_message` must refuse.
  std::string command;  // empty: refused
  json args;
};

std::vector<MessageCase> message_cases() {
  // The cases show these rules. Missing `args` becomes an empty object, a null `args` is kept, any
  // other JSON value passes as given and unknown keys are ignored. A message that is not an
  // object, or whose `cmd` is absent, null or not text, is refused. A top-level `bytes` list of
  // name and count pairs is taken apart from `args`. A negative count, or `bytes` also present
  // inside `args`, refuses the message.
  return {
      {"WithArguments", R"({"cmd":"login","args":{"email":"a@b.c","password":"x"}})", "login",
       json{{"email", "a@b.c"}, {"password", "x"}}},
      {"WithoutArguments", R"({"cmd":"auth_status"})", "auth_status", json::object()},
      {"ArgumentsPassedAsGiven", R"({"cmd":"x","args":[1,2]})", "x", json{1, 2}},
      {"NullArgumentsKept", R"({"cmd":"x","args":null})", "x", nullptr},
      {"UnknownKeysIgnored", R"({"args":{},"cmd":"plugin:app|version","extra":1})",
       "plugin:app|version", json::object()},
      {"NotJson", "{cmd: 'login'}", "", nullptr},
      {"Empty", "", "", nullptr},
      {"PlainString", R"("junk")", "", nullptr},
      {"Array", R"(["login", {}])", "", nullptr},
      {"NameMissing", R"({"args":{}})", "", nullptr},
      {"NameNotText", R"({"cmd":42})", "", nullptr},
      {"NameNull", R"({"cmd":null})", "", nullptr},
      {"BytesNamedBesideTheArguments", R"({"cmd":"x","args":{"filename":"a.pdf"},"bytes":[["bytes",9]]})",
       "x", json{{"filename", "a.pdf"}}},
      {"BytesNamedBadly", R"({"cmd":"x","bytes":[["bytes",-9]]})", "", nullptr},
      {"BytesNamedTwice", R"({"cmd":"x","args":{"bytes":[1]},"bytes":[["bytes",1]]})", "", nullptr},
  };
}

class PageMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PageMessageTest, ReadsCallsAndRefusesAnythingElse) {
  const MessageCase& c = GetParam();
  Result<PageMessage> message = parse_page_message(c.text);
  // Every refusal shares the "Invalid command message" prefix, so only the start of the text is
  // checked.
  if (c.command.empty()) {
    ASSERT_FALSE(message.has_value());
    EXPECT_THAT(message.error().text(), ::testing::StartsWith("Invalid command message"));
    return;
  }
  // The error text is streamed on failure, so an unexpected refusal explains itself.
  ASSERT_TRUE(message.has_value()) << message.error().text();
  EXPECT_EQ(message->name, c.command);
  EXPECT_EQ(message->args, c.args);
}

INSTANTIATE_TEST_SUITE_P(Messages, PageMessageTest, ::testing::ValuesIn(message_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(PageMessageTest, TellsTheBytesNamedBesideTheArguments) {
  Result<PageMessage> message =
      parse_page_message(R"({"cmd":"x","args":{"n":1},"bytes":[["b",0],["a",4]]})");
  ASSERT_TRUE(message.has_value()) << message.error().text();
  // The named byte arguments keep the order they were sent in, "b" before "a", and a message
  // without `bytes` yields an empty list.
  EXPECT_EQ(message->dense, (std::vector<DenseBytes>{{"b", 0}, {"a", 4}}));
  EXPECT_TRUE(parse_page_message(R"({"cmd":"x"})")->dense.empty());
}

// ---------------------------------------------------------------------------
// A call whose bytes follow it in pieces, as request bodies

// What reached the page: each message's answer in the order given.
struct Answers {
  std::vector<std::string> given;

  // Returns a callback that appends the label plus " answered" on success, or ": " and the error
  // text on failure. Tests can then compare the whole sequence of answers, including that none was
  // given twice.
  PageRespond respond(std::string label) {
    return [this, label = std::move(label)](Result<JsonAnswer> answer) {
      given.push_back(label + (answer ? " answered" : ": " + answer.error().text()));
    };
  }
};

// Builds an `export_report` call with a text `filename` argument and the given byte arguments,
// matching the row in `check_test_bytes`.
PageMessage call_naming(std::vector<DenseBytes> dense) {
  return PageMessage{.name = "export_report", .args = json{{"filename", "a.pdf"}},
                     .dense = std::move(dense)};
}

// Reads a JSON binary value as a byte vector. `at` throws if the key is absent, which fails the
// test.
std::vector<std::uint8_t> bytes_of(const json& args, const std::string& key) {
  return static_cast<const std::vector<std::uint8_t>&>(args.at(key).get_binary());
}

// A request body as the layer reads it: each read takes as much of what is
// left of `body` as fits.
BodyReader body_of(std::string body) {
  // The remaining body sits behind a `shared_ptr`, so copies of the returned reader drain one
  // buffer. Each read copies min(left, span size) bytes and erases them. For example, "abc" read
  // into a 2-byte span gives 2, then 1, then 0.
  auto left = std::make_shared<std::string>(std::move(body));
  return [left](std::span<std::uint8_t> into) -> Result<std::size_t> {
    const std::size_t read = std::min(left->size(), into.size());
    std::copy_n(left->begin(), read, into.begin());
    left->erase(0, read);
    return read;
  };
}

// The byte arguments of the test's commands: export_report takes `bytes`
// of at most 6 bytes and `empty` and `more` of at most one.
Status check_test_bytes(const DeclaredBytes& declared) {
  // `filename` is text, so naming bytes for it is refused. `bytes` may hold up to 6 bytes, and
  // `empty` and `more` at most one each.
  const std::vector<ArgSpec> row = {{"filename", ArgType::string},
                                    {"bytes", ArgType::bytes, 6},
                                    {"empty", ArgType::bytes, 1},
                                    {"more", ArgType::bytes, 1}};
  // Any other command is refused with the same "not found" text that the UnknownCommand case
  // expects.
  if (declared.command != "export_report") return fail("Command " + std::string(declared.command) + " not found");
  return check_dense_arguments(declared.command, row, declared.named);
}

CallAwaitingBytes awaiting_in_main() { return CallAwaitingBytes("main", check_test_bytes); }

// This reader fails on its first read, to show how an unreadable piece ends its call.
BodyReader unreadable_body() {
  return [](std::span<std::uint8_t>) -> Result<std::size_t> { return fail("Connection closed"); };
}

TEST(CallAwaitingBytesTest, GoesOnOnceItsLastPieceIsIn) {
  Answers answers;
  CallAwaitingBytes awaiting = awaiting_in_main();
  // Five bytes are named across three arguments (4, 0 and 1), so `begin` returns nothing and the
  // call waits.
  EXPECT_FALSE(awaiting.begin(call_naming({{"bytes", 4}, {"empty", 0}, {"more", 1}}),
                              PageOrigin::kLocal, answers.respond("call")));
  // The first number of `add` is the argument's position in the list of named bytes. One
  // argument's bytes may come in several pieces: "%PD", an empty piece and "F" make its 4.
  CallAwaitingBytes::Added first = awaiting.add(0, body_of("%PD"));
  EXPECT_TRUE(first.piece.has_value());
  EXPECT_FALSE(first.ready);
  EXPECT_FALSE(awaiting.add(0, body_of("")).ready);
  EXPECT_FALSE(awaiting.add(0, body_of("F")).ready);
  // The argument at position 1 named zero bytes and needs no piece. The call becomes ready once
  // position 2 gets its single byte.
  CallAwaitingBytes::Added last = awaiting.add(2, body_of("\xff"));
  ASSERT_TRUE(last.ready);
  EXPECT_EQ(last.ready->message.name, "export_report");
  const json& args = last.ready->message.args;
  EXPECT_EQ(args["filename"], "a.pdf");
  EXPECT_EQ(bytes_of(args, "bytes"), (std::vector<std::uint8_t>{'%', 'P', 'D', 'F'}));
  EXPECT_TRUE(bytes_of(args, "empty").empty());
  EXPECT_EQ(bytes_of(args, "more"), (std::vector<std::uint8_t>{255}));
  // The binary values carry `kDenseBytesSubtype`, which marks them as sent bytes.
  EXPECT_EQ(args["bytes"].get_binary().subtype(), kDenseBytesSubtype);
  // The `respond` inside `Ready` is the one given to `begin`, so answering it reaches the page's
  // callback exactly once.
  last.ready->respond(JsonAnswer(true));
  EXPECT_EQ(answers.given, (std::vector<std::string>{"call answered"}));
  // Nothing waits any more.
  EXPECT_EQ(awaiting.add(2, body_of("A")).piece.error().text(),
            "Invalid command message: no call waits for these bytes");
}

TEST(CallAwaitingBytesTest, IsReadyAtOnceWhenItsBytesAreEmpty) {
  Answers answers;
  CallAwaitingBytes awaiting = awaiting_in_main();
  // Zero named bytes need no piece, so `begin` hands the call on at once with an empty binary
  // argument.
  std::optional<CallAwaitingBytes::Ready> ready =
      awaiting.begin(call_naming({{"bytes", 0}}), PageOrigin::kLocal, answers.respond("call"));
  ASSERT_TRUE(ready);
  EXPECT_TRUE(bytes_of(ready->message.args, "bytes").empty());
  // A call that names no bytes goes on as it is.
  ready = awaiting.begin(call_naming({}), PageOrigin::kLocal, answers.respond("plain"));
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->message.args, (json{{"filename", "a.pdf"}}));
}

struct BadPieceCase {
  std::string name;
  std::size_t argument;
  BodyReader body;
  // The same text is expected both from the refused piece and in the call's answer.
  std::string text;  // the call's and the piece's
};

class BadPieceTest : public ::testing::TestWithParam<BadPieceCase> {};

// A piece that does not fit refuses its call as an invalid array of numbers
// is refused, before the command runs; the rest find no call.
TEST_P(BadPieceTest, RefusesTheCallWithTheSameText) {
  const BadPieceCase& c = GetParam();
  Answers answers;
  CallAwaitingBytes awaiting = awaiting_in_main();
  awaiting.begin(call_naming({{"bytes", 6}}), PageOrigin::kLocal, answers.respond("call"));
  ASSERT_TRUE(awaiting.add(0, body_of("abc")).piece.has_value());
  CallAwaitingBytes::Added added = awaiting.add(c.argument, c.body);
  EXPECT_FALSE(added.ready);
  ASSERT_FALSE(added.piece.has_value());
  EXPECT_EQ(added.piece.error().text(), c.text);
  EXPECT_EQ(answers.given, (std::vector<std::string>{"call: " + c.text}));
  EXPECT_FALSE(awaiting.add(0, body_of("def")).piece.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, BadPieceTest,
    ::testing::Values(
        BadPieceCase{"MoreThanNamed", 0, body_of("defg"),
                     "invalid args `bytes` for command `export_report`: the bytes sent are more "
                     "than its 6"},
        BadPieceCase{"Unreadable", 0, unreadable_body(),
                     "invalid args `bytes` for command `export_report`: its bytes could not be "
                     "read: Connection closed"},
        BadPieceCase{"AnotherArgument", 1, body_of("def"),
                     "Invalid command message: the bytes of argument 1 came out of turn"}),
    [](const auto& param_info) { return param_info.param.name; });

// Only the page going away, or a piece that cannot be taken, ends a call
// that waits for its bytes: another call with bytes is refused and the
// waiting call's pieces still fill it.
TEST(CallAwaitingBytesTest, ANewCallWithBytesIsRefusedWhileOneWaits) {
  Answers answers;
  CallAwaitingBytes awaiting = awaiting_in_main();
  // The first call has 3 of its 6 bytes when the second call arrives.
  awaiting.begin(call_naming({{"bytes", 6}}), PageOrigin::kLocal, answers.respond("first"));
  ASSERT_TRUE(awaiting.add(0, body_of("abc")).piece.has_value());
  // The second call is answered at once with its refusal, and the first keeps its place and its
  // bytes.
  EXPECT_FALSE(awaiting.begin(call_naming({{"bytes", 3}}), PageOrigin::kLocal, answers.respond("second")));
  // "abc" and "def" together make the 6 named bytes, so the first call becomes ready.
  CallAwaitingBytes::Added added = awaiting.add(0, body_of("def"));
  ASSERT_TRUE(added.ready);
  EXPECT_EQ(bytes_of(added.ready->message.args, "bytes"),
            (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
  EXPECT_EQ(answers.given,
            (std::vector<std::string>{
                "second: Invalid command message: another call's bytes are still on their way"}));
}

struct DeclaredCase {
  std::string name;
  PageMessage message;
  PageOrigin origin;
  std::string text;  // the call's answer
};

PageMessage call_of(std::string command, std::vector<DenseBytes> dense) {
  // Arguments are left empty because these calls are refused by the checker before any argument is
  // looked at.
  return PageMessage{.name = std::move(command), .args = json::object(), .dense = std::move(dense)};
}

class DeclaredBytesTest : public ::testing::TestWithParam<DeclaredCase> {};

// The byte arguments a call names are judged, with its window and origin,
// before any buffer exists: a refused call is answered at once, and nothing
// waits for its pieces.
TEST_P(DeclaredBytesTest, AreJudgedBeforeAnyBuffer) {
  const DeclaredCase& c = GetParam();
  Answers answers;
  std::vector<std::string> judged;
  // The checker records each judgement with the window given to the constructor and the page's
  // origin. It refuses remote pages itself before the command's byte limits are checked.
  CallAwaitingBytes awaiting("splash", [&judged](const DeclaredBytes& declared) {
    judged.push_back(std::string(declared.command) + " in " + std::string(declared.window) +
                     (declared.origin == PageOrigin::kLocal ? ", local" : ", remote"));
    if (declared.origin != PageOrigin::kLocal) return Status(fail("not allowed by ACL"));
    return check_test_bytes(declared);
  });
  // Each case must be refused within `begin`, judged exactly once, and answered right away, with
  // nothing left waiting for pieces.
  EXPECT_FALSE(awaiting.begin(c.message, c.origin, answers.respond("call")));
  EXPECT_EQ(judged, (std::vector<std::string>{
                        c.message.name + " in splash" +
                        (c.origin == PageOrigin::kLocal ? ", local" : ", remote")}));
  EXPECT_EQ(answers.given, (std::vector<std::string>{"call: " + c.text}));
  EXPECT_EQ(awaiting.add(0, body_of("a")).piece.error().text(),
            "Invalid command message: no call waits for these bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeclaredBytesTest,
    ::testing::Values(
        DeclaredCase{"AboveItsLimit", call_of("export_report", {{"bytes", 200'000'000}}),
                     PageOrigin::kLocal,
                     "invalid args `bytes` for command `export_report`: the bytes named, "
                     "200000000, are more than its 6"},
        DeclaredCase{"UnknownCommand", call_of("no_such_command", {{"bytes", 1}}),
                     PageOrigin::kLocal, "Command no_such_command not found"},
        DeclaredCase{"ArgumentWithoutBytes", call_of("export_report", {{"filename", 1}}),
                     PageOrigin::kLocal,
                     "invalid args `filename` for command `export_report`: the argument takes no "
                     "bytes"},
        DeclaredCase{"RemotePage", call_of("export_report", {{"bytes", 1}}), PageOrigin::kRemote,
                     "not allowed by ACL"}),
    [](const auto& param_info) { return param_info.param.name; });

// The page that sent a call went away (it navigated, or its web process
// ended) or could not send its bytes: the waiting call is answered as cut
// short, and pieces that still come find no call, so a later page's bytes
// never fill it.
TEST(CallAwaitingBytesTest, AnAbandonedCallIsCutShortAndTakesNoMorePieces) {
  Answers answers;
  CallAwaitingBytes awaiting = awaiting_in_main();
  // Abandoning with nothing waiting answers nothing, and a third abandon at the end adds no second
  // answer.
  awaiting.abandon();  // nothing waits: nothing is answered
  awaiting.begin(call_naming({{"bytes", 6}}), PageOrigin::kLocal, answers.respond("call"));
  ASSERT_TRUE(awaiting.add(0, body_of("abc")).piece.has_value());
  awaiting.abandon();
  EXPECT_EQ(answers.given,
            (std::vector<std::string>{"call: Invalid command message: its bytes were cut short"}));
  CallAwaitingBytes::Added late = awaiting.add(0, body_of("def"));
  EXPECT_FALSE(late.ready);
  EXPECT_EQ(late.piece.error().text(), "Invalid command message: no call waits for these bytes");
  awaiting.abandon();
  EXPECT_EQ(answers.given.size(), 1U);
}

struct BytesRequestCase {
  std::string address;
  std::string method;
  std::string origin;
  std::optional<std::size_t> argument;  // none: refused
};

// Only a POST of the program's own pages to the bytes address and an
// argument's place names an argument.
TEST(BytesRequestTest, NamesTheArgumentOfAPostFromTheProgramsOwnPages) {
  // The origin must equal this exactly: a trailing slash or a longer host name is refused.
  const std::string own = "orvane://localhost";
  // The last segment must be plain decimal digits below 1000000, so 999999 passes and 1000000 does
  // not. Signs, letters, extra segments, queries, an empty or missing segment, another path or
  // host, any method but POST and any other origin are refused.
  const std::vector<BytesRequestCase> cases = {
      {"ipc://localhost/bytes/0", "POST", own, 0},
      {"ipc://localhost/bytes/12", "POST", own, 12},
      {"ipc://localhost/bytes/999999", "POST", own, 999999},
      {"ipc://localhost/bytes/1000000", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/99999999999999999999999", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/", "POST", own, std::nullopt},
      {"ipc://localhost/bytes", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/-1", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/+1", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/1a", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/0/0", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/0?x=1", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/bytes", "POST", own, std::nullopt},
      {"ipc://localhost/other/0", "POST", own, std::nullopt},
      {"ipc://elsewhere/bytes/0", "POST", own, std::nullopt},
      {"ipc://localhost/bytes/0", "GET", own, std::nullopt},
      {"ipc://localhost/bytes/0", "PUT", own, std::nullopt},
      {"ipc://localhost/bytes/0", "POST", "", std::nullopt},
      {"ipc://localhost/bytes/0", "POST", "null", std::nullopt},
      {"ipc://localhost/bytes/0", "POST", "https://example.com", std::nullopt},
      {"ipc://localhost/bytes/0", "POST", "orvane://localhost.evil", std::nullopt},
      {"ipc://localhost/bytes/0", "POST", "orvane://localhost/", std::nullopt},
  };
  for (const BytesRequestCase& c : cases) {
    Result<std::size_t> argument = bytes_request_argument(c.address, c.method, c.origin);
    // The Result is turned into an optional so that refused and accepted cases compare against one
    // expected value.
    EXPECT_EQ(argument ? std::optional<std::size_t>(*argument) : std::nullopt, c.argument)
        << c.address << " " << c.method << " " << c.origin;
  }
}

}  // namespace
}  // namespace orvane
