/*
 * Builds the JSON bodies of the cloud sign-in and sign-up requests and sends each one to its
 * endpoint through send_portal_request. Each body carries the device description under "device".
 * The e-mail goes through normalize_email and the other sign-up texts through trim_white_space,
 * while the password is passed on unchanged. The request functions add nothing beyond choosing the
 * endpoint, so the failure texts they return are the endpoint's own.
 */
#include "portal/cloud_account_requests.h"

#include "auth/account.h"
#include "portal/device_description.h"
#include "portal/portal_client.h"
#include "portal/portal_endpoints.h"
#include "text/unicode_text.h"

namespace orvane {

using nlohmann::json;

json cloud_sign_in_body(const DeviceIdentity& device, std::string_view email,
                        std::string_view password) {
  return {{"device", portal_client_info(device.installation_id, device.app_version)},
          {"email", normalize_email(email)},
          {"password", password}};
}

json cloud_sign_up_body(const DeviceIdentity& device, const CloudSignUp& sign_up) {
  return {{"businessName", trim_white_space(sign_up.business_name)},
          {"device", portal_client_info(device.installation_id, device.app_version)},
          {"email", normalize_email(sign_up.email)},
          {"name", trim_white_space(sign_up.name)},
          {"password", sign_up.password},
          {"phone", trim_white_space(sign_up.phone)}};
}

Result<json> request_cloud_sign_in(const DeviceIdentity& device, std::string_view email,
                                   std::string_view password, const NetworkSeams& seams) {
  // The body is built in full before any client exists, so a sign-in with an empty e-mail still
  // reaches the portal, which decides.
  return send_portal_request(kCloudSignInEndpoint, cloud_sign_in_body(device, email, password),
                             seams);
}

Result<json> request_cloud_sign_up(const DeviceIdentity& device, const CloudSignUp& sign_up,
                                   const NetworkSeams& seams) {
  return send_portal_request(kCloudSignUpEndpoint, cloud_sign_up_body(device, sign_up), seams);
}

}  // namespace orvane
