// The device description that the sign-in, sign-up and Google exchange
// bodies carry under "device": which installation and version is asking.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane {

inline constexpr std::string_view kDeviceMode = "desktop";
// The portal knows the desktop program under this platform name.
inline constexpr std::string_view kDevicePlatform = "windows";

// {appVersion, installationId, mode, platform}, the two texts copied
// unchanged. Cannot fail.
nlohmann::json portal_client_info(std::string_view installation_id,
                                  std::string_view app_version);

}  // namespace orvane
