// The account commands: auth_status, auth_register, auth_login, auth_logout
// and auth_password. Each takes the session lock for its own work and leaves
// the rest to the owner session's operations. The three that hash a
// password are asynchronous in the command table, so hashing runs on the
// worker pool, and they hash with the session lock released, so that the
// synchronous commands on the main thread never wait for a hash. A sign-in
// and a registration then register the business with the portal, with the
// lock released, and ignore what the portal answers.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/business_registration.h"
#include "app/command_registry.h"
#include "auth/account.h"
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

// The password is checked with the session lock released, between the two
// steps that hold it.
Result<json> auth_login(AppState& state, const PasswordCheck& check_password,
                        const CommandArgs& args) {
  const Clock& clock = state.app.clock();
  Result<SignInAttempt> attempt = with_session(state, [&](OwnerSession& session) {
    return begin_sign_in(session, args.string("email"), clock);
  });
  if (!attempt) return fail(attempt.error());
  const Result<bool> verified = check_password(attempt->account, args.string("password"));
  Status signed_in = with_session(state, [&](OwnerSession& session) {
    return finish_sign_in(session, *attempt, verified, clock);
  });
  if (!signed_in) return fail(signed_in.error());
  if (std::optional<Registration> profile = open_profile(state)) {
    register_best_effort(state, registration_input(state, profile->details, profile->email));
  }
  return nullptr;
}

Result<json> auth_register(AppState& state, const CommandArgs& args) {
  Result<BusinessDetails> details = business_details_from_json(args.any("details"));
  if (!details) return fail(invalid_args_text("auth_register", "details", details.error().text()));
  Result<BusinessDetails> cleaned = with_session(
      state, [&](OwnerSession& session) { return begin_registration(session, *details); });
  if (!cleaned) return fail(cleaned.error());
  const Result<Account> account = new_account(args.string("email"), args.string("password"));
  Status registered = with_session(state, [&](OwnerSession& session) {
    return finish_registration(session, account, *cleaned, state.app.clock());
  });
  if (!registered) return fail(registered.error());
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
  const Clock& clock = state.app.clock();
  Result<PasswordChange> change = with_session(
      state, [&](OwnerSession& session) { return begin_password_change(session, clock); });
  if (!change) return fail(change.error());
  const Result<std::optional<Account>> renewed =
      renew_password(*change, args.string("current"), args.string("next"));
  return null_or_error(with_session(state, [&](OwnerSession& session) {
    return finish_password_change(session, *change, renewed, clock);
  }));
}

}  // namespace

std::vector<CommandRow> account_commands(AppState& state, PasswordCheck check_password) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"auth_status", sync, {}},
       CommandHandler([&state](const CommandCall&) { return auth_status(state); })},
      {{"auth_register", async, {{"email", string}, {"password", string}, {"details", any}}},
       CommandHandler([&state](const CommandCall& call) { return auth_register(state, call.args); })},
      {{"auth_login", async, {{"email", string}, {"password", string}}},
       CommandHandler([&state, check_password](const CommandCall& call) {
         return auth_login(state, check_password, call.args);
       })},
      {{"auth_logout", sync, {}},
       CommandHandler([&state](const CommandCall&) { return auth_logout(state); })},
      {{"auth_password", async, {{"current", string}, {"next", string}}},
       CommandHandler([&state](const CommandCall& call) { return auth_password(state, call.args); })},
  };
}

}  // namespace orvane
