/*
 * Builds the JSON body that registers a business with the account portal and sends it there.
 * system_info starts from fixed arch and os values and overlays the members of an optional extra
 * object; registration_body copies address and country out of that merged info, tidies the user's
 * texts and nests the info as systemInfo. register_with_portal posts the body to the registration
 * endpoint and returns the judged reply.
 */
#include "portal/portal_registration.h"

#include <string_view>

#include "auth/account.h"
#include "portal/portal_client.h"
#include "portal/portal_endpoints.h"
#include "text/unicode_text.h"

namespace orvane {
namespace {

using nlohmann::json;

json system_info(const std::optional<json>& extra) {
  json info = {{"arch", "x86_64"}, {"os", "windows"}};
  // An extra member replaces a default of the same key, so {"os":"linux"} turns "windows" into
  // "linux"; an extra that is not an object adds nothing.
  if (extra && extra->is_object()) {
    for (const auto& [key, value] : extra->items()) info[key] = value;
  }
  return info;
}

std::string text_member(const json& object, std::string_view key) {
  const auto found = object.find(key);
  // A member that is missing or not a string gives "", so a numeric country becomes "" at the top
  // level while systemInfo keeps the number.
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

json google_onboarding_extra() {
  return {{"appointmentsCount", 0},
          {"arch", "x86_64"},
          {"clientsCount", 0},
          {"os", "windows"},
          {"provider", "google"}};
}

json registration_body(const RegistrationInput& input) {
  json info = system_info(input.extra);
  return {{"address", text_member(info, "address")},
          {"appVersion", input.app_version},
          {"category", trim_white_space(input.category)},
          {"clientName", trim_white_space(input.business)},
          {"country", text_member(info, "country")},
          {"email", normalize_email(input.email)},
          {"installationId", input.installation_id},
          {"ownerName", trim_white_space(input.owner_name)},
          {"phone", trim_white_space(input.phone)},
          {"product", "booking"},
          {"systemInfo", std::move(info)}};
}

Result<json> register_with_portal(const RegistrationInput& input, const NetworkSeams& seams) {
  return send_portal_request(kRegistrationEndpoint, registration_body(input), seams);
}

}  // namespace orvane
