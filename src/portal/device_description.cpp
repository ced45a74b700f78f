/*
 * Builds the "device" object that the portal bodies carry, from the installation id, the app
 * version, and the fixed mode and platform names.
 */
#include "portal/device_description.h"

#include <string>

namespace orvane {

nlohmann::json portal_client_info(std::string_view installation_id,
                                  std::string_view app_version) {
  return {{"appVersion", std::string(app_version)},
          {"installationId", std::string(installation_id)},
          {"mode", std::string(kDeviceMode)},
          {"platform", std::string(kDevicePlatform)}};
}

}  // namespace orvane
