/*
 * Checks the fixed configuration that app_config() returns against exact expected values. Each
 * window definition is checked once per parameter case, located by index, against both its own
 * settings and a shared set of defaults. Separate tests pin the identity, the two identifiers, the
 * content security policy, the installer files and the updater endpoint. For the updater key,
 * decode_updater_key splits the base64 text into a comment line and a key line, and
 * little_endian_id reads the key id from the key bytes so it can be matched against the hex id in
 * the comment.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "text/base64.h"

namespace orvane {
namespace {

// ---------------------------------------------------------------------------
// Windows

struct ExpectedWindow {
  // Read with at(), so a wrong index throws instead of reading out of range.
  std::size_t index;  // position in the configuration's window list
  std::string_view label;
  std::string_view url;
  std::string_view title;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  bool center;
  bool resizable;
  bool maximizable;
  bool decorations;
  bool visible;
  bool skip_taskbar;
  Rgba background;
};

void PrintTo(const ExpectedWindow& window, std::ostream* out) {
  *out << window.label;
}

class WindowDefinitionTest : public testing::TestWithParam<ExpectedWindow> {};

TEST_P(WindowDefinitionTest, HasTheSettingsTheLaunchDependsOn) {
  const ExpectedWindow& expected = GetParam();
  const WindowDefinition& window = app_config().windows.at(expected.index);
  EXPECT_EQ(window.label, expected.label);
  EXPECT_EQ(window.url, expected.url);
  EXPECT_EQ(window.title, expected.title);
  EXPECT_EQ(window.size, expected.size);
  EXPECT_EQ(window.min_size, expected.min_size);
  EXPECT_EQ(window.center, expected.center);
  EXPECT_EQ(window.resizable, expected.resizable);
  EXPECT_EQ(window.maximizable, expected.maximizable);
  EXPECT_EQ(window.decorations, expected.decorations);
  EXPECT_EQ(window.visible, expected.visible);
  EXPECT_EQ(window.skip_taskbar, expected.skip_taskbar);
  // Compared against background_color, which has a different name from the expected field.
  EXPECT_EQ(window.background_color, expected.background);
}

// Every parameter case must carry these same values.
TEST_P(WindowDefinitionTest, SharesThePlainWindowDefaults) {
  const WindowDefinition& window = app_config().windows.at(GetParam().index);
  EXPECT_TRUE(window.create);
  EXPECT_TRUE(window.minimizable);
  EXPECT_TRUE(window.closable);
  EXPECT_TRUE(window.focus);
  EXPECT_TRUE(window.focusable);
  EXPECT_TRUE(window.shadow);
  EXPECT_TRUE(window.drag_drop_enabled);
  EXPECT_FALSE(window.fullscreen);
  EXPECT_FALSE(window.maximized);
  EXPECT_FALSE(window.transparent);
  EXPECT_FALSE(window.always_on_top);
  EXPECT_FALSE(window.always_on_bottom);
  EXPECT_FALSE(window.visible_on_all_workspaces);
  EXPECT_FALSE(window.incognito) << "local storage must persist across runs";
  EXPECT_FALSE(window.javascript_disabled);
  EXPECT_EQ(window.additional_browser_args,
            "--autoplay-policy=no-user-gesture-required");
}

INSTANTIATE_TEST_SUITE_P(
    AppConfig, WindowDefinitionTest,
    testing::Values(
        ExpectedWindow{.index = 0,
             .label = "main",
             .url = "index.html",
             .title = "Orvane Bookings",
             .size = {1440, 960},
             .min_size = LogicalSize{360, 720},
             .center = false,
             .resizable = true,
             .maximizable = true,
             .decorations = true,
             .visible = false,
             .skip_taskbar = false,
             .background = {0x11, 0x11, 0x14, 0xFF}},
        ExpectedWindow{.index = 1,
             .label = "splash",
             .url = "splash.html",
             .title = "Starting Orvane Bookings",
             .size = {800, 484},
             .min_size = std::nullopt,
             .center = true,
             .resizable = false,
             .maximizable = false,
             .decorations = false,
             .visible = true,
             .skip_taskbar = true,
             .background = {0xEA, 0xF0, 0xF7, 0xFF}}));

// ---------------------------------------------------------------------------
// Identity, policy, installer

TEST(AppConfig, IdentityAndPackageDescription) {
  const AppConfig& config = app_config();
  EXPECT_EQ(config.product_name, "Orvane Bookings");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.package.name, "Orvane Bookings");
  // Only major is set; minor and patch take SemanticVersion's own defaults.
  EXPECT_EQ(config.package.version, (SemanticVersion{.major = 1}));
  EXPECT_EQ(config.package.authors, "Orvane");
  EXPECT_EQ(config.package.description, "Orvane Bookings desktop workspace");
  EXPECT_EQ(config.package.package_name, "orvane-bookings");
}

TEST(AppConfig, IdentifiersAreDistinctLowerCaseReverseDomains) {
  EXPECT_EQ(app_config().identifier, kAppIdentifier);
  EXPECT_EQ(kAppIdentifier.size(), 17u);
  EXPECT_NE(kAppIdentifier, kLegacyAppIdentifier);
  for (std::string_view identifier : {kAppIdentifier, kLegacyAppIdentifier}) {
    SCOPED_TRACE(identifier);
    EXPECT_TRUE(identifier.starts_with("com.orvane."));
    // Only lower-case letters and dots are allowed. Together with the prefix, no ".." and no
    // trailing dot, every dotted label is non-empty.
    EXPECT_EQ(identifier.find_first_not_of("abcdefghijklmnopqrstuvwxyz."),
              std::string_view::npos);
    EXPECT_EQ(identifier.find(".."), std::string_view::npos);
    EXPECT_FALSE(identifier.ends_with('.'));
  }
}

TEST(AppConfig, ContentSecurityPolicyIsExact) {
  EXPECT_EQ(app_config().content_security_policy,
            "default-src 'self'; script-src 'self' 'unsafe-inline'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; "
            "connect-src ipc: http://orvane.localhost "
            "https://portal.orvane.example https://*.googleapis.com; "
            "object-src 'none'; base-uri 'self'");
}

TEST(AppConfig, InstallerFilesInOrder) {
  const InstallerSettings& installer = app_config().installer;
  EXPECT_EQ(installer.icons[0], "icons/icon.ico");
  EXPECT_EQ(installer.icons[1], "icons/icon.png");
  EXPECT_EQ(installer.terms_file, "installer/TERMS-AND-CONDITIONS.txt");
}

// ---------------------------------------------------------------------------
// Updater

TEST(AppConfig, UpdaterEndpointIsOnThePortalOverHttps) {
  EXPECT_EQ(app_config().updater.endpoint,
            "https://portal.orvane.example/api/software/updates/booking/"
            "stable/{{target}}/{{arch}}/{{current_version}}");
  EXPECT_EQ(kPortalBaseUrl, "https://portal.orvane.example");
}

// The public key decoded into its minisign parts.
struct MinisignPublicKey {
  std::string comment_line;  // without its line feed
  std::string key;           // "Ed", 8-byte key id, 32-byte Ed25519 key
};

// Decodes the whole file, splits it at the first line feed, requires a final line feed, and
// decodes the line between. Its length, size - first_end - 2, drops the final line feed: for
// "ab\ncd\n", first_end is 2 and the key line is substr(3, 2) = "cd". A third line is refused.
std::optional<MinisignPublicKey> decode_updater_key() {
  const auto file = decode_base64(kUpdaterPublicKey);
  if (!file) return std::nullopt;
  const std::string& text = *file;
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string::npos || !text.ends_with('\n')) {
    return std::nullopt;
  }
  const std::string key_line =
      text.substr(first_end + 1, text.size() - first_end - 2);
  if (key_line.find('\n') != std::string::npos) return std::nullopt;
  auto key = decode_base64(key_line);
  if (!key) return std::nullopt;
  return MinisignPublicKey{text.substr(0, first_end), std::move(*key)};
}

// Reads 8 bytes from offset, going from offset+7 down to offset, so the last byte becomes the most
// significant. Bytes 01 00 00 00 00 00 00 00 give 1. at() throws when fewer than 8 bytes follow.
std::uint64_t little_endian_id(const std::string& bytes, std::size_t offset) {
  std::uint64_t id = 0;
  for (std::size_t i = 8; i-- > 0;) {
    id = (id << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  }
  return id;
}

TEST(UpdaterKey, IsBase64OfATwoLineMinisignPublicKeyFile) {
  ASSERT_EQ(app_config().updater.public_key, kUpdaterPublicKey);
  // The base64 text must have exactly this length, so a different key file fails here first.
  ASSERT_EQ(kUpdaterPublicKey.size(), 152u);
  const auto file = decode_base64(kUpdaterPublicKey);
  ASSERT_TRUE(file.has_value());
  // minisign writes a 55-byte comment line and a 56-byte key line, each
  // with its line feed.
  EXPECT_EQ(file->size(), 113u);

  const auto key = decode_updater_key();
  ASSERT_TRUE(key.has_value());
  constexpr std::string_view kCommentPrefix =
      "untrusted comment: minisign public key ";
  ASSERT_TRUE(key->comment_line.starts_with(kCommentPrefix));
  // 2 bytes for "Ed", 8 for the key id and 32 for the key: 42 in all.
  ASSERT_EQ(key->key.size(), 42u);
  EXPECT_EQ(key->key[0], 'E');
  EXPECT_EQ(key->key[1], 'd');

  // The comment names the key id that the key line carries.
  const std::string id_text = key->comment_line.substr(kCommentPrefix.size());
  ASSERT_FALSE(id_text.empty());
  // Only upper-case hex digits are allowed, so stoull cannot stop early on another character.
  ASSERT_EQ(id_text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The key id starts right after "Ed" and is stored little-endian; it must equal the hex id
  // written in the comment.
  EXPECT_EQ(std::stoull(id_text, nullptr, 16), little_endian_id(key->key, 2));
}

}  // namespace
}  // namespace orvane
