// The cloud sign-in and sign-up requests: an account held by the portal
// instead of a purely local one. Only the request and its reply; opening the
// local workspace afterwards is the caller's.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "portal/network_seams.h"

namespace orvane {

// Which installation and version is asking.
struct DeviceIdentity {
  std::string installation_id;
  std::string app_version;
};

struct CloudSignUp {
  std::string name;
  std::string email;
  std::string password;
  std::string phone;
  std::string business_name;
};

// The bodies as sent: the e-mail trimmed and lower-cased, the other texts
// trimmed, the password exactly as typed.
nlohmann::json cloud_sign_in_body(const DeviceIdentity& device, std::string_view email,
                                  std::string_view password);
nlohmann::json cloud_sign_up_body(const DeviceIdentity& device, const CloudSignUp& sign_up);

// The portal's reply when it accepts (any 2xx status), or one of the
// endpoint's texts. Nothing local changes.
Result<nlohmann::json> request_cloud_sign_in(const DeviceIdentity& device, std::string_view email,
                                             std::string_view password,
                                             const NetworkSeams& seams = {});
Result<nlohmann::json> request_cloud_sign_up(const DeviceIdentity& device,
                                             const CloudSignUp& sign_up,
                                             const NetworkSeams& seams = {});

}  // namespace orvane
