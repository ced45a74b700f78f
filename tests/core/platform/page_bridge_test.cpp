#include "platform/gtk/page_bridge.h"
#include "platform/host_object.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using nlohmann::json;

struct AddressCase {
  std::string address;
  bool own;
};

TEST(PageOriginTest, OnlyPagesBelowTheAssetOriginAreLocal) {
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
  EXPECT_EQ(asset_address("/splash.html"), "orvane://localhost/splash.html");
  EXPECT_EQ(page_origin_of(asset_address("index.html")), PageOrigin::kLocal);
}

TEST(HostObjectScriptTest, InstallsTheSharedHostObjectOverTheRegisteredHandler) {
  const std::string& script = webkit_host_object_script();
  const std::string head = "(" + std::string(host_object_source()) + ")(";
  EXPECT_TRUE(script.starts_with(head));
  EXPECT_TRUE(script.ends_with(")(window.webkit.messageHandlers." + std::string(kBridgeHandlerName) +
                               ", JSON, Function.prototype.call.bind(Uint8Array.prototype.toBase64)));\n"));
  EXPECT_NE(host_object_source().find("'__ORVANE__'"), std::string_view::npos);
  EXPECT_NE(host_object_source().find("cmd: name"), std::string_view::npos);
}

// ---------------------------------------------------------------------------
// Messages from the host object

struct MessageCase {
  std::string name;
  std::string text;
  std::string command;  // empty: refused
  json args;
};

std::vector<MessageCase> message_cases() {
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
  if (c.command.empty()) {
    ASSERT_FALSE(message.has_value());
    EXPECT_THAT(message.error(), ::testing::StartsWith("Invalid command message"));
    return;
  }
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->name, c.command);
  EXPECT_EQ(message->args, c.args);
}

INSTANTIATE_TEST_SUITE_P(Messages, PageMessageTest, ::testing::ValuesIn(message_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(PageMessageTest, TellsTheBytesNamedBesideTheArguments) {
  Result<PageMessage> message =
      parse_page_message(R"({"cmd":"x","args":{"n":1},"bytes":[["b",0],["a",4]]})");
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->dense, (std::vector<DenseBytes>{{"b", 0}, {"a", 4}}));
  EXPECT_TRUE(parse_page_message(R"({"cmd":"x"})")->dense.empty());
}

// ---------------------------------------------------------------------------
// A call whose bytes follow it in pieces

// What reached the page: each message's answer in the order given.
struct Answers {
  std::vector<std::string> given;

  PageRespond respond(std::string label) {
    return [this, label = std::move(label)](Result<JsonAnswer> answer) {
      given.push_back(label + (answer ? " answered" : ": " + answer.error()));
    };
  }
};

PageMessage call_naming(std::vector<DenseBytes> dense) {
  return PageMessage{.name = "export_report", .args = json{{"filename", "a.pdf"}},
                     .dense = std::move(dense)};
}

std::vector<std::uint8_t> bytes_of(const json& args, const std::string& key) {
  return static_cast<const std::vector<std::uint8_t>&>(args.at(key).get_binary());
}

TEST(PiecedCallTest, GoesOnOnceItsLastPieceIsIn) {
  Answers answers;
  PiecedCall pieced;
  EXPECT_FALSE(pieced.begin(call_naming({{"bytes", 4}, {"more", 1}}), answers.respond("call")));
  PiecedCall::Added first = pieced.add("bytes", "JVBE");  // "%PD"
  EXPECT_TRUE(first.piece.has_value());
  EXPECT_FALSE(first.ready);
  EXPECT_FALSE(pieced.add("bytes", "Rg==").ready);  // "F"
  PiecedCall::Added last = pieced.add("more", "/w==");
  ASSERT_TRUE(last.ready);
  EXPECT_EQ(last.ready->message.name, "export_report");
  const json& args = last.ready->message.args;
  EXPECT_EQ(args["filename"], "a.pdf");
  EXPECT_EQ(bytes_of(args, "bytes"), (std::vector<std::uint8_t>{'%', 'P', 'D', 'F'}));
  EXPECT_EQ(bytes_of(args, "more"), (std::vector<std::uint8_t>{255}));
  EXPECT_EQ(args["bytes"].get_binary().subtype(), kDenseBytesSubtype);
  last.ready->respond(JsonAnswer(true));
  EXPECT_EQ(answers.given, (std::vector<std::string>{"call answered"}));
  // Nothing waits any more.
  EXPECT_EQ(pieced.add("more", "AAAA").piece.error(),
            "Invalid command message: no call waits for these bytes");
}

TEST(PiecedCallTest, IsReadyAtOnceWhenItsBytesAreEmpty) {
  Answers answers;
  PiecedCall pieced;
  std::optional<PiecedCall::Ready> ready =
      pieced.begin(call_naming({{"bytes", 0}}), answers.respond("call"));
  ASSERT_TRUE(ready);
  EXPECT_TRUE(bytes_of(ready->message.args, "bytes").empty());
}

struct BadPieceCase {
  std::string name;
  std::string key;
  std::string piece;
  std::string text;  // the call's and the piece's
};

class BadPieceTest : public ::testing::TestWithParam<BadPieceCase> {};

// A piece that does not decode refuses its call as an invalid array of
// numbers is refused, before the command runs; the rest find no call.
TEST_P(BadPieceTest, RefusesTheCallWithTheSameText) {
  const BadPieceCase& c = GetParam();
  Answers answers;
  PiecedCall pieced;
  pieced.begin(call_naming({{"bytes", 6}}), answers.respond("call"));
  ASSERT_TRUE(pieced.add("bytes", "AAAA").piece.has_value());
  PiecedCall::Added added = pieced.add(c.key, c.piece);
  EXPECT_FALSE(added.ready);
  ASSERT_FALSE(added.piece.has_value());
  EXPECT_EQ(added.piece.error(), c.text);
  EXPECT_EQ(answers.given, (std::vector<std::string>{"call: " + c.text}));
  EXPECT_FALSE(pieced.add("bytes", "AAAA").piece.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, BadPieceTest,
    ::testing::Values(
        BadPieceCase{"OutsideTheAlphabet", "bytes", "AA*A",
                     "invalid args `bytes` for command `export_report`: the base64 text does not "
                     "decode from character 4 on"},
        BadPieceCase{"WrongPadding", "bytes", "A===",
                     "invalid args `bytes` for command `export_report`: the base64 text does not "
                     "decode from character 4 on"},
        BadPieceCase{"PaddedBeforeTheEnd", "bytes", "AA==",
                     "invalid args `bytes` for command `export_report`: the base64 text is "
                     "padded before its end"},
        BadPieceCase{"MoreThanNamed", "bytes", "AAAAAAAA",
                     "invalid args `bytes` for command `export_report`: the base64 text holds "
                     "more than its 6 bytes"},
        BadPieceCase{"AnotherKey", "other", "AAAA",
                     "Invalid command message: the bytes of `other` came out of turn"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(PiecedCallTest, ANewCallFailsTheOneWhosePageWentAway) {
  Answers answers;
  PiecedCall pieced;
  pieced.begin(call_naming({{"bytes", 6}}), answers.respond("first"));
  ASSERT_TRUE(pieced.add("bytes", "AAAA").piece.has_value());
  pieced.begin(call_naming({{"bytes", 3}}), answers.respond("second"));
  PiecedCall::Added added = pieced.add("bytes", "AAEC");
  ASSERT_TRUE(added.ready);
  EXPECT_EQ(bytes_of(added.ready->message.args, "bytes"), (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(answers.given,
            (std::vector<std::string>{"first: Invalid command message: its bytes were cut short"}));
}

// The page that sent a call went away (it navigated, or its web process
// ended) or sent a call that was refused before its pieces: the waiting call
// is answered as cut short, and pieces that still come find no call, so a
// later page's bytes never fill it.
TEST(PiecedCallTest, AnAbandonedCallIsCutShortAndTakesNoMorePieces) {
  Answers answers;
  PiecedCall pieced;
  pieced.abandon();  // nothing waits: nothing is answered
  pieced.begin(call_naming({{"bytes", 6}}), answers.respond("call"));
  ASSERT_TRUE(pieced.add("bytes", "AAAA").piece.has_value());
  pieced.abandon();
  EXPECT_EQ(answers.given,
            (std::vector<std::string>{"call: Invalid command message: its bytes were cut short"}));
  PiecedCall::Added late = pieced.add("bytes", "AAAA");
  EXPECT_FALSE(late.ready);
  EXPECT_EQ(late.piece.error(), "Invalid command message: no call waits for these bytes");
  pieced.abandon();
  EXPECT_EQ(answers.given.size(), 1U);
}

}  // namespace
}  // namespace orvane
