// The Google sign-in commands: auth_google_login runs the sign-in flow and
// opens the Google e-mail's workspace when there is one;
// auth_complete_google_setup creates that workspace afterwards. The session
// lock is held only for the short local steps, never across the flow, a
// password hash or the portal registration.
#include <algorithm>
#include <chrono>
#include <functional>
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
#include "google/google_sign_in.h"
#include "portal/device_description.h"
#include "portal/picture_fetch.h"
#include "portal/portal_client.h"
#include "portal/portal_endpoints.h"

namespace orvane {
namespace {

using nlohmann::json;

constexpr const char* kSetupDoneText = "Business profile configured successfully.";
// Setup needs the proof of a Google sign-in: the e-mail comes from the page,
// and without the check any caller could replace an owner's password.
constexpr const char* kSetupNotVerifiedText = "Sign in with Google again to set up this business.";

Result<PictureResponse> fetch_picture(const std::string& address, const NetworkSeams& seams) {
  Result<FetchedPicture> fetched = fetch_https_picture(
      address, kMaxPictureBytes,
      std::min<std::chrono::milliseconds>(kPictureTimeLimit, seams.time_limit), seams);
  if (!fetched) return fail(fetched.error());
  return PictureResponse{.status = fetched->status,
                         .declared_length = fetched->declared_length,
                         .content_type = std::move(fetched->content_type),
                         .body = std::move(fetched->body),
                         .body_complete = fetched->body_complete};
}

GoogleSignInServices sign_in_services(AppState& state) {
  return GoogleSignInServices{
      .open_browser =
          [&state](const std::string& address) { return state.app.opener().open_url(address); },
      // The command already runs on the blocking pool: the wait runs right here.
      .spawn_blocking = [](std::function<void()> task) { task(); },
      .exchange =
          [&state](const json& body) {
            return send_portal_request(kGoogleExchangeEndpoint, body, state.network);
          },
      .fetch_picture =
          [&state](const std::string& address) { return fetch_picture(address, state.network); },
  };
}

// Answers are written with sorted keys, which is also the order the page
// knows: needsSetup, user {email, name, picture}.
json sign_in_reply(bool needs_setup, const GoogleUser& user) {
  return {{"needsSetup", needs_setup},
          {"user",
           {{"email", user.email},
            {"name", user.name},
            {"picture", user.picture ? json(*user.picture) : json(nullptr)}}}};
}

// Stores the picture and answers whether the e-mail already has a workspace;
// without one, remembers the e-mail for the setup that follows.
Result<bool> note_google_user(AppState& state, const GoogleUser& user) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  set_profile_picture(**session, user.email, user.picture);
  Result<bool> exists = has_local_workspace(**session, user.email);
  if (!exists) return exists;
  (*session)->google_setup_email =
      *exists ? std::nullopt : std::optional<std::string>(normalize_email(user.email));
  return exists;
}

// Opens the Google owner's existing workspace and answers what to register.
Result<BusinessDetails> open_existing(AppState& state, const GoogleUser& user) {
  Result<bool> opened = with_session(state, [&](OwnerSession& session) {
    return open_existing_workspace(session, user.email, true);
  });
  if (!opened) return fail(opened.error());
  if (!*opened) {
    // A workspace that went missing since the check is made, hashing its
    // account with the session lock released.
    const Result<Account> account = google_only_account(user.email);
    if (Status made = with_session(state,
                                   [&](OwnerSession& session) {
                                     return open_google_workspace(session, user.email, account,
                                                                  user.name, state.app.clock());
                                   });
        !made) {
      return fail(made.error());
    }
  }
  return signed_in_details(state, user.name);
}

Result<json> auth_google_login(AppState& state, GoogleSignInSettings settings) {
  if (!state.workspace) return fail(kNotSetUpText);
  const json device =
      portal_client_info(state.workspace->installation_id, std::string(kProductVersion));
  Result<GoogleUser> user = run_google_sign_in(device, sign_in_services(state), settings);
  if (!user) return fail(user.error());
  Result<bool> exists = note_google_user(state, *user);
  if (!exists) return fail(exists.error());
  if (!*exists) return sign_in_reply(true, *user);
  Result<BusinessDetails> details = open_existing(state, *user);
  if (!details) return fail(details.error());
  register_best_effort(state, registration_input(state, *details, user->email));
  return sign_in_reply(false, *user);
}

// Whether `email` is the one the last Google sign-in verified and still has
// no workspace (`has_workspace`).
Status verified_setup(const OwnerSession& session, const std::string& email, bool has_workspace) {
  const std::optional<std::string>& verified = session.google_setup_email;
  if (!verified || *verified != normalize_email(email) || has_workspace) {
    return fail(kSetupNotVerifiedText);
  }
  return {};
}

// A refusal uses the verified e-mail up; a workspace that cannot be looked
// at is reported and keeps it, so the setup may be tried again.
Status refuse_unverified_setup(OwnerSession& session, const std::string& email) {
  Result<bool> has_workspace = has_local_workspace(session, email);
  if (!has_workspace) return fail(has_workspace.error());
  Status verified = verified_setup(session, email, *has_workspace);
  if (!verified) session.google_setup_email.reset();
  return verified;
}

// Creates the workspace with the account hashed beforehand; the verified
// e-mail is used once, and kept when the setup fails so it may be tried again.
Status complete_verified_setup(OwnerSession& session, const std::string& email,
                               const Result<Account>& account, const BusinessDetails& details,
                               const Clock& clock) {
  if (Status verified = refuse_unverified_setup(session, email); !verified) return verified;
  std::optional<std::string> pending = std::exchange(session.google_setup_email, {});
  if (Status made = complete_google_workspace(session, account, details, clock); !made) {
    session.google_setup_email = std::move(pending);
    return made;
  }
  if (Result<std::filesystem::path> open = require_signed_in(session); !open) {
    return fail(open.error());
  }
  return {};
}

// The e-mail is checked before and after the password is hashed, with the
// session lock released for the hash.
Result<json> auth_complete_google_setup(AppState& state, const CommandArgs& args) {
  Result<BusinessDetails> details = business_details_from_json(args.any("details"));
  if (!details) {
    return fail(invalid_args_text("auth_complete_google_setup", "details", details.error().text()));
  }
  const std::string& email = args.string("email");
  if (Status verified = with_session(
          state, [&](OwnerSession& session) { return refuse_unverified_setup(session, email); });
      !verified) {
    return fail(verified.error());
  }
  const Result<Account> account = new_account(email, args.string("password"));
  if (Status made = with_session(state,
                                 [&](OwnerSession& session) {
                                   return complete_verified_setup(session, email, account,
                                                                  *details, state.app.clock());
                                 });
      !made) {
    return fail(made.error());
  }
  register_best_effort(state,
                       registration_input(state, *details, email, google_onboarding_extra()));
  return json{{"message", kSetupDoneText}, {"success", true}};
}

}  // namespace

std::vector<CommandRow> google_commands(AppState& state, GoogleSignInSettings settings) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"auth_google_login", waiting, {}},
       CommandHandler([&state, settings = std::move(settings)](const CommandCall&) {
         GoogleSignInSettings run = settings;
         // Closing the program ends a sign-in still waiting for the browser.
         run.wait.stop_requested = [&state] { return state.launch.program_ending.load(); };
         return auth_google_login(state, std::move(run));
       })},
      {{"auth_complete_google_setup",
        async,
        {{"email", string}, {"password", string}, {"details", any}}},
       CommandHandler([&state](const CommandCall& call) {
         return auth_complete_google_setup(state, call.args);
       })},
  };
}

}  // namespace orvane
