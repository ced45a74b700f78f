// The commands that go through the account portal: auth_cloud_login,
// auth_cloud_signup and register_business_portal. The network is never
// waited for, nor a password hashed, with the session lock held; the lock is
// taken only for the short local steps around them.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/business_registration.h"
#include "app/command_registry.h"
#include "auth/account.h"
#include "auth/business_workspaces.h"
#include "auth/owner_session.h"
#include "config/app_config.h"
#include "portal/cloud_account_requests.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr const char* kDefaultOwnerName = "Owner";

DeviceIdentity device_identity(const AppState& state) {
  return {.installation_id = state.workspace->installation_id,
          .app_version = std::string(kProductVersion)};
}

// The reply's user.name when it is text.
std::string display_name(const json& reply) {
  if (!reply.is_object()) return kDefaultOwnerName;
  const auto user = reply.find("user");
  if (user == reply.end() || !user->is_object()) return kDefaultOwnerName;
  const auto name = user->find("name");
  return name != user->end() && name->is_string() ? name->get<std::string>() : kDefaultOwnerName;
}

// A lock-out of the local sign-in holds here too: otherwise it could be
// bypassed, and mistyped local passwords would go to the portal.
Status refuse_during_lock_out(AppState& state) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  if (locked_out(**session, state.app.clock())) return fail(kTooManyAttemptsText);
  return {};
}

// A sign-up makes a new portal account and does not prove that its e-mail
// is the caller's: opening an existing local workspace for it would hand
// that owner's bookings to anyone who signs up with their address.
Status refuse_taken_email(AppState& state, const std::string& email) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  return ensure_no_local_login(**session, email);
}

// A missing workspace's account is hashed with the session lock released.
Status open_workspace_for(AppState& state, const std::string& email, const std::string& password,
                          const std::string& name, std::optional<std::string_view> business,
                          std::optional<std::string_view> phone) {
  Result<bool> opened = with_session(
      state, [&](OwnerSession& session) { return open_existing_workspace(session, email, false); });
  if (!opened) return fail(opened.error());
  if (*opened) return {};
  const Result<Account> account = new_account(email, password);
  return with_session(state, [&](OwnerSession& session) {
    return open_cloud_workspace(session, email, account, name, business, phone,
                                state.app.clock());
  });
}

Result<json> auth_cloud_login(AppState& state, const CommandArgs& args) {
  if (Status allowed = refuse_during_lock_out(state); !allowed) return fail(allowed.error());
  const std::string email = args.string("email");
  const std::string password = args.string("password");
  Result<json> reply =
      request_cloud_sign_in(device_identity(state), email, password, state.network);
  if (!reply) return reply;
  const std::string name = display_name(*reply);
  if (Status opened = open_workspace_for(state, email, password, name, std::nullopt, std::nullopt);
      !opened) {
    return fail(opened.error());
  }
  Result<BusinessDetails> details = signed_in_details(state, name);
  if (!details) return fail(details.error());
  register_best_effort(state, registration_input(state, *details, email));
  return reply;
}

Result<json> auth_cloud_signup(AppState& state, const CommandArgs& args) {
  const CloudSignUp sign_up{.name = args.string("name"),
                            .email = args.string("email"),
                            .password = args.string("password"),
                            .phone = args.string("phone"),
                            .business_name = args.string("businessName")};
  if (Status free = refuse_taken_email(state, sign_up.email); !free) return fail(free.error());
  Result<json> reply = request_cloud_sign_up(device_identity(state), sign_up, state.network);
  if (!reply) return reply;
  if (Status opened = open_workspace_for(state, sign_up.email, sign_up.password, sign_up.name,
                                         sign_up.business_name, sign_up.phone);
      !opened) {
    return fail(opened.error());
  }
  const BusinessDetails details{.owner_name = sign_up.name,
                                .business = sign_up.business_name,
                                .category = args.string("category"),
                                .phone = sign_up.phone};
  register_best_effort(state, registration_input(state, details, sign_up.email));
  return reply;
}

Result<json> register_business_portal(AppState& state, const CommandArgs& args) {
  Result<BusinessDetails> details = business_details_from_json(args.any("details"));
  if (!details) {
    return fail(invalid_args_text("register_business_portal", "details", details.error().text()));
  }
  if (!state.workspace) return fail(kNotSetUpText);
  return register_with_portal(registration_input(state, *details, args.string("email")),
                              state.network);
}

}  // namespace

std::vector<CommandRow> portal_commands(AppState& state) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"auth_cloud_login", async, {{"email", string}, {"password", string}}},
       CommandHandler(
           [&state](const CommandCall& call) { return auth_cloud_login(state, call.args); })},
      {{"auth_cloud_signup",
        async,
        {{"name", string},
         {"email", string},
         {"password", string},
         {"phone", string},
         {"businessName", string},
         {"category", string}}},
       CommandHandler(
           [&state](const CommandCall& call) { return auth_cloud_signup(state, call.args); })},
      {{"register_business_portal", async, {{"details", any}, {"email", string}}},
       CommandHandler([&state](const CommandCall& call) {
         return register_business_portal(state, call.args);
       })},
  };
}

}  // namespace orvane
