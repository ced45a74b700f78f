// The program's one configuration, fixed when the executable is built.
//
// Nothing here is read from a file, an environment variable or a command-line
// option: the endpoints a shipped program talks to cannot be redirected from
// outside. Tests that need other endpoints inject them into the modules that
// use them. Every value is a constant; the record is read-only for the life
// of the process and needs no lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/product_version.h"
#include "config/semantic_version.h"

namespace orvane {

// Product identity.
inline constexpr std::string_view kProductName = "Orvane Bookings";
// kProductVersion (config/product_version.h) is the project's version.
inline constexpr SemanticVersion kProductSemanticVersion =
    parse_semantic_version(kProductVersion).value();  // fails the build if bad

// Names the per-user application folder (and so the data folder under it).
inline constexpr std::string_view kAppIdentifier = "com.orvane.studio";
// The identifier of earlier releases, whose data folder is still honoured.
inline constexpr std::string_view kLegacyAppIdentifier = "com.orvane.booking";

// The maker's account portal; it also serves the updates.
inline constexpr std::string_view kPortalHost = "portal.orvane.example";
inline constexpr std::string_view kPortalBaseUrl =
    "https://portal.orvane.example";

// Google sign-in.
inline constexpr std::string_view kGoogleAuthorizationEndpoint =
    "https://accounts.google.com/o/oauth2/v2/auth";
inline constexpr std::string_view kGoogleApiWildcardSource =
    "https://*.googleapis.com";
inline constexpr std::string_view kGoogleProfilePictureDomain =
    "googleusercontent.com";
// A release build replaces this with the maker's registered client.
inline constexpr std::string_view kGoogleOAuthClientId =
    "replace-with-release-oauth-client-id.apps.googleusercontent.com";

// The host under which a page reaches the native commands.
inline constexpr std::string_view kCommandChannelEndpoint =
    "http://orvane.localhost";

// Applied to every served page on top of the page's own policy.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self' 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https:; "
    "connect-src ipc: http://orvane.localhost https://portal.orvane.example "
    "https://*.googleapis.com; "
    "object-src 'none'; "
    "base-uri 'self'";

// The updater fills {{target}}, {{arch}} and {{current_version}} before each
// check.
inline constexpr std::string_view kUpdaterEndpoint =
    "https://portal.orvane.example"
    "/api/software/updates/booking/stable/{{target}}/{{arch}}/"
    "{{current_version}}";
// Base64 of the minisign public-key file whose secret half signs every
// published update package (see docs/RELEASING.md).
inline constexpr std::string_view kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODIzQkE5REFCMUZERTY1"
    "NApSV1JVNXYyeDJxazdndXJBYzJmV092TzRGOW9ES0J1dzZMdXVSdkJDNFByMUdTUHJwUTdi"
    "VUptSAo=";

// Lets the launch video play, with sound, without a user gesture.
inline constexpr std::string_view kAutoplayBrowserArgument =
    "--autoplay-policy=no-user-gesture-required";

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kSplashWindowLabel = "splash";

// The texts above are written out whole so they can be read at a glance;
// these checks keep them in step with each other.
static_assert(kAppIdentifier.size() == 17);
static_assert(kAppIdentifier != kLegacyAppIdentifier);
static_assert(kPortalBaseUrl.substr(8) == kPortalHost);
static_assert(kUpdaterEndpoint.starts_with(kPortalBaseUrl));
static_assert(kContentSecurityPolicy.find(kPortalBaseUrl) !=
              std::string_view::npos);
static_assert(kContentSecurityPolicy.find(kCommandChannelEndpoint) !=
              std::string_view::npos);
static_assert(kContentSecurityPolicy.find(kGoogleApiWildcardSource) !=
              std::string_view::npos);
static_assert(kUpdaterPublicKey.size() == 152);

// A colour as red, green, blue and alpha bytes.
struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// Logical (scale-independent) pixels.
struct LogicalSize {
  double width = 0;
  double height = 0;

  friend constexpr bool operator==(const LogicalSize&,
                                   const LogicalSize&) = default;
};

// One window the program creates at start. The defaults are those of a plain
// desktop window; each definition states the settings it depends on. Absent
// settings (maximum size, position, theme, developer tools, user agent) are
// left to the desktop layer's defaults, and the theme follows the system.
struct WindowDefinition {
  std::string_view label;
  bool create = true;            // created when the event loop starts
  std::string_view url;          // a path in the embedded asset set
  std::string_view title;
  LogicalSize size;              // initial inner size
  std::optional<LogicalSize> min_size;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;       // system frame and title bar
  bool visible = true;           // visible when created
  bool focus = true;             // takes the focus when shown
  bool focusable = true;
  bool skip_taskbar = false;
  bool shadow = true;
  bool drag_drop_enabled = true;  // dropped files handled by the desktop layer
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  // Off so that local storage (the pages' device preferences) persists.
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool javascript_disabled = false;
  Rgba background_color;         // shown until the page paints
  // Passed to the web view unchanged, and instead of any default arguments.
  std::string_view additional_browser_args;
};

// The package as the program describes itself (the portal and the updater
// read its version).
struct PackageDescription {
  std::string_view name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct InstallerSettings {
  std::array<std::string_view, 2> icons;  // in this order
  std::string_view terms_file;
};

// The updater reaches the endpoint and the key only through these settings;
// transport security and downgrade rules stay at the updater's safe defaults.
struct UpdaterSettings {
  std::string_view endpoint;
  std::string_view public_key;  // base64 of a minisign public-key file
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::array<WindowDefinition, 2> windows;  // "main" first, then "splash"
  std::string_view content_security_policy;
  InstallerSettings installer;
  UpdaterSettings updater;
  PackageDescription package;
};

// The one configuration. Safe to call from any thread.
const AppConfig& app_config();

}  // namespace orvane
