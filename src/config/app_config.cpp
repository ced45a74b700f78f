// The built-in configuration record. Everything is constant data, so the
// record exists before main() runs and building it cannot fail.
#include "config/app_config.h"

namespace orvane {
namespace {

// The main window is resizable and maximisable down to a 360×720 minimum; its dark background
// fills the window until the page paints.
constexpr WindowDefinition kMainWindow{
    .label = kMainWindowLabel,
    .url = "index.html",
    .title = kProductName,
    .size = {.width = 1440, .height = 960},
    .min_size = LogicalSize{.width = 360, .height = 720},
    .center = false,
    .resizable = true,
    .maximizable = true,
    .decorations = true,
    .visible = false,  // shown by the launch hand-over
    .skip_taskbar = false,
    .background_color = {.red = 0x11, .green = 0x11, .blue = 0x14},
    .additional_browser_args = kAutoplayBrowserArgument,
};

// The splash has a fixed size and no frame. It is centred, visible as soon as it is created, and
// left out of the taskbar.
constexpr WindowDefinition kSplashWindow{
    .label = kSplashWindowLabel,
    .url = "splash.html",
    .title = "Starting Orvane Bookings",
    .size = {.width = 800, .height = 484},
    .min_size = std::nullopt,
    .center = true,
    .resizable = false,
    .maximizable = false,
    .decorations = false,
    .visible = true,
    .skip_taskbar = true,
    .background_color = {.red = 0xEA, .green = 0xF0, .blue = 0xF7},
    .additional_browser_args = kAutoplayBrowserArgument,
};

// The main window is listed first and the splash second, as the windows field expects. The package
// carries the parsed semantic version, and the version field carries its text.
constexpr AppConfig kAppConfig{
    .product_name = kProductName,
    .version = kProductVersion,
    .identifier = kAppIdentifier,
    .windows = {kMainWindow, kSplashWindow},
    .content_security_policy = kContentSecurityPolicy,
    .installer = {.icons = {"icons/icon.ico", "icons/icon.png"},
                  .terms_file = "installer/TERMS-AND-CONDITIONS.txt"},
    .updater = {.endpoint = kUpdaterEndpoint, .public_key = kUpdaterPublicKey},
    .package = {.name = kProductName,
                .version = kProductSemanticVersion,
                .authors = "Orvane",
                .description = "Orvane Bookings desktop workspace",
                .package_name = "orvane-bookings"},
};

}  // namespace

// Every call returns the same constant object, so a caller may keep the reference for the life of
// the process.
const AppConfig& app_config() { return kAppConfig; }

}  // namespace orvane
