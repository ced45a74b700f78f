// Registering the signed-in business with the account portal: the
// best-effort registration that the sign-in commands wait for, and the one
// registration of the root business profile at every launch.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/runtime.h"
#include "auth/business_profile.h"
#include "portal/portal_registration.h"

namespace orvane {

// `details` and `email` as given (the registration trims them), with this
// installation's identifier and the program's version. Needs the set-up
// workspace.
RegistrationInput registration_input(const AppState& state, const BusinessDetails& details,
                                     std::string email,
                                     std::optional<nlohmann::json> extra = std::nullopt);

// What a sign-in registers: the signed-in workspace's profile details, or,
// when it has no profile file, `owner_name` with "Orvane Business",
// "General" and no phone. Takes the session lock for the read; fails with the
// guard's or the reader's text.
Result<BusinessDetails> signed_in_details(AppState& state, const std::string& owner_name);

// Registers and waits; whatever the portal answers is dropped. Call with no
// lock held.
void register_best_effort(const AppState& state, const RegistrationInput& input);

// Takes `portal_sync` now (nothing else can hold it before the dispatcher
// serves its first command) and registers the root business profile on
// `runtime`, releasing `portal_sync` when that ends on any path. Damaged or
// missing root files count as empty: the launch never stops for them.
void start_portal_registration_task(AppState& state, Runtime& runtime);

// The registration of the launch task, read from the data folder's
// registration.json and bookings.json.
RegistrationInput launch_registration_input(const AppState& state);

}  // namespace orvane
