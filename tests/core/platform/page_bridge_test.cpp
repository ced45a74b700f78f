#include "platform/gtk/page_bridge.h"
#include "platform/host_object.h"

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
  const std::string transport =
      "((handler, { stringify, parse }) => (call) => handler.postMessage(stringify(call))"
      ".then((text) => parse(text)))(window.webkit.messageHandlers." +
      std::string(kBridgeHandlerName) + ", JSON)";
  EXPECT_EQ(script, "(" + std::string(host_object_source()) + ")(" + transport + ");\n");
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

}  // namespace
}  // namespace orvane
