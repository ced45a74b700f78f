// Registering a business with the account portal: which business runs on
// which installation. Best effort for every caller but the command that asks
// for it; nothing local changes, whatever the portal answers.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "portal/network_seams.h"

namespace orvane {

struct RegistrationInput {
  std::string owner_name;
  std::string business;
  std::string category;
  std::string phone;
  std::string email;
  std::string installation_id;
  std::string app_version;
  // Members set into systemInfo, replacing those of the same key; anything
  // but an object adds nothing.
  std::optional<nlohmann::json> extra;
};

// The extra that a Google owner's first registration carries.
nlohmann::json google_onboarding_extra();

// The registration body: texts trimmed, the e-mail also lower-cased,
// systemInfo finished with the extra, and address and country copied from it
// as texts ("" when they are not).
nlohmann::json registration_body(const RegistrationInput& input);

// Sends the registration and answers the portal's reply, or one of the
// registration endpoint's texts. Takes no lock; safe on any thread.
Result<nlohmann::json> register_with_portal(const RegistrationInput& input,
                                            const NetworkSeams& seams = {});

}  // namespace orvane
