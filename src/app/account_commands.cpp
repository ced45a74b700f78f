// The account commands: auth_status, auth_register, auth_login, auth_logout
// and auth_password. Each takes the session lock for its own work and leaves
// the rest to the owner session's operations. The three that hash a
// password are asynchronous in the command table, so hashing runs on the
// worker pool and never holds up the main thread. A sign-in and a
// registration then register the business with the portal, with the lock
// released, and ignore what the portal answers.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/business_registration.h"
#include "app/command_registry.h"
#include "auth/business_profile.h"
#include "auth/owner_session.h"

namespace orvane {
namespace {

using nlohmann::json;

Result<json> null_or_error(const Status& done) {
  if (!done) return fail(done.error());
  return nullptr;
}

Result<json> auth_status(AppState& state) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  return auth_status_of(**session);
}

// The open workspace's profile, or none when it has none or cannot be read.
std::optional<Registration> open_profile(AppState& state) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return std::nullopt;
  Result<std::optional<Registration>> profile = read_business_profile(**session);
  return profile ? std::move(*profile) : std::nullopt;
}

Result<json> auth_login(AppState& state, const CommandArgs& args) {
  {
    Result<SessionGuard> session = lock_session(state);
    if (!session) return fail(session.error());
    if (Status signed_in = sign_in_local(**session, args.string("email"), args.string("password"),
                                         state.app.clock());
        !signed_in) {
      return fail(signed_in.error());
    }
  }
  if (std::optional<Registration> profile = open_profile(state)) {
    register_best_effort(state, registration_input(state, profile->details, profile->email));
  }
  return nullptr;
}

Result<json> auth_register(AppState& state, const CommandArgs& args) {
  Result<BusinessDetails> details = business_details_from_json(args.any("details"));
  if (!details) return fail(invalid_args_text("auth_register", "details", details.error()));
  {
    Result<SessionGuard> session = lock_session(state);
    if (!session) return fail(session.error());
    if (Status registered = register_local_owner(**session, args.string("email"),
                                                 args.string("password"), *details,
                                                 state.app.clock());
        !registered) {
      return fail(registered.error());
    }
  }
  // As the owner typed them: the registration trims them itself.
  register_best_effort(state, registration_input(state, *details, args.string("email")));
  return nullptr;
}

Result<json> auth_logout(AppState& state) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  sign_out(**session);
  return nullptr;
}

Result<json> auth_password(AppState& state, const CommandArgs& args) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  return null_or_error(
      change_password(**session, args.string("current"), args.string("next"), state.app.clock()));
}

}  // namespace

void bind_account_commands(CommandTable& table, AppState& state) {
  const std::pair<const char*, CommandHandler> handlers[] = {
      {"auth_status", [&state](const CommandCall&) { return auth_status(state); }},
      {"auth_register",
       [&state](const CommandCall& call) { return auth_register(state, call.args); }},
      {"auth_login", [&state](const CommandCall& call) { return auth_login(state, call.args); }},
      {"auth_logout", [&state](const CommandCall&) { return auth_logout(state); }},
      {"auth_password",
       [&state](const CommandCall& call) { return auth_password(state, call.args); }},
  };
  for (const auto& [name, handler] : handlers) {
    // Binding fails only for a table without the row; the standard table has it.
    [[maybe_unused]] Status bound = table.bind(name, handler);
  }
}

}  // namespace orvane
