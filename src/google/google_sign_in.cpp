/*
 * Runs Google sign-in end to end. run_google_sign_in binds the listener, draws the verifier and
 * state, opens the browser, waits for the redirect off the calling thread, exchanges the code, and
 * turns the portal's reply into a GoogleUser. wait_through connects the blocking pool to the
 * caller through a promise and future, and folds any abnormal end of the task into one interrupted
 * text. Each step returns early with its failure's text, so a step runs only after every earlier
 * one has succeeded.
 */
#include "google/google_sign_in.h"

#include <future>
#include <memory>

#include "google/pkce.h"

namespace orvane {
namespace {

struct FlowSecrets {
  std::string verifier;
  std::string state;
};

// These are two independent tokens, the verifier first. Either failing ends the flow before the
// browser is ever opened.
Result<FlowSecrets> make_secrets() {
  Result<std::string> verifier = random_url_token();
  if (!verifier) return fail(verifier.error());
  Result<std::string> state = random_url_token();
  if (!state) return fail(state.error());
  return FlowSecrets{std::move(*verifier), std::move(*state)};
}

// Waits for the redirect on the blocking pool. The listener travels inside
// the task, so it is closed when the wait ends or when the task is dropped.
Result<std::string> wait_for_code(const BlockingSpawner& spawn,
                                  std::unique_ptr<LoopbackListener> listener,
                                  const std::string& state, CallbackWaitLimits limits) {
  // std::function needs a copyable callable, so the move-only listener is wrapped in a shared_ptr
  // that the lambda can copy. The task moves it out when it runs.
  auto held = std::make_shared<std::unique_ptr<LoopbackListener>>(std::move(listener));
  return wait_through(spawn, [held, state, limits] {
    return google_callback_listener(std::move(*held), state, limits);
  });
}

}  // namespace

std::string local_port_text(std::uint16_t port) {
  return "Google sign-in needs local port " + std::to_string(port) +
         ". Close any app using that port and retry.";
}

nlohmann::ordered_json to_json(const GoogleUser& user) {
  nlohmann::ordered_json json;
  json["email"] = user.email;
  json["name"] = user.name;
  // A missing picture is written as JSON null rather than left out, so all three keys are always
  // present.
  json["picture"] = user.picture ? nlohmann::ordered_json(*user.picture) : nullptr;
  return json;
}

Result<std::string> wait_through(const BlockingSpawner& spawn,
                                 std::function<Result<std::string>()> wait) {
  auto answer = std::make_shared<std::promise<Result<std::string>>>();
  std::future<Result<std::string>> answered = answer->get_future();
  try {
    // Only the task holds the promise, so a task dropped unrun breaks it.
    spawn([answer = std::move(answer), wait = std::move(wait)] {
      try {
        answer->set_value(wait());
      } catch (...) {
        answer->set_value(fail(kSignInInterruptedText));
      }
    });
    // get() blocks until the task sets a value. It throws std::future_error once the last owner of
    // the promise is destroyed without setting one, and the catch below turns that into the
    // interrupted text.
    return answered.get();
  } catch (...) {
    // spawn threw, or dropped the task so that its promise broke.
    return fail(kSignInInterruptedText);
  }
}

nlohmann::json exchange_body(const GoogleSignInSettings& settings, std::string_view code,
                             std::string_view verifier, const nlohmann::json& device) {
  return nlohmann::json{{"clientId", settings.client_id},
                        {"code", std::string(code)},
                        {"codeVerifier", std::string(verifier)},
                        {"device", device},
                        {"redirectUri", settings.redirect_uri}};
}

Result<GoogleUser> google_user_from_reply(const nlohmann::json& reply,
                                          const PictureFetcher& fetch_picture,
                                          std::string_view picture_domain) {
  // Each level is checked for being an object first, because value() throws on anything else. A
  // reply that is not an object, or that has no object user, ends at the missing-email failure
  // instead of throwing.
  const nlohmann::json user =
      reply.is_object() ? reply.value("user", nlohmann::json()) : nlohmann::json();
  const nlohmann::json email = user.is_object() ? user.value("email", nlohmann::json()) : nullptr;
  const nlohmann::json name = user.is_object() ? user.value("name", nlohmann::json()) : nullptr;
  const nlohmann::json picture =
      user.is_object() ? user.value("picture", nlohmann::json()) : nullptr;

  GoogleUser result;
  result.email = email.is_string() ? email.get<std::string>() : std::string();
  result.name = name.is_string() ? name.get<std::string>() : std::string(kDefaultGoogleUserName);
  // This check comes before the picture is resolved, so a reply without an email never triggers a
  // picture fetch.
  if (result.email.empty()) return fail(kNoVerifiedEmailText);
  result.picture = resolve_profile_picture(picture, fetch_picture, picture_domain);
  return result;
}

Result<GoogleUser> run_google_sign_in(const nlohmann::json& device,
                                      const GoogleSignInServices& services,
                                      const GoogleSignInSettings& settings) {
  // The port is bound before the browser is opened, so the redirect always finds it held. A bad
  // redirect_uri or a busy port stops the flow before any browser opens.
  const Result<std::uint16_t> port = redirect_port(settings.redirect_uri);
  if (!port) return fail(port.error());
  Result<std::unique_ptr<LoopbackListener>> listener = LoopbackListener::start(*port);
  // The listener's own error text is replaced by the port message. For example, port 8080 gives
  // "Google sign-in needs local port 8080. Close any app using that port and retry."
  if (!listener) return fail(local_port_text(*port));

  const Result<FlowSecrets> secrets = make_secrets();
  if (!secrets) return fail(secrets.error());
  const std::string address = google_authorization_address({
      .client_id = settings.client_id,
      .redirect_uri = settings.redirect_uri,
      .challenge = pkce_challenge(secrets->verifier),
      .state = secrets->state,
  });
  // Returning here destroys the listener still held in the local Result, which frees the port.
  if (!services.open_browser(address)) return fail(kBrowserOpenFailedText);

  const Result<std::string> code =
      wait_for_code(services.spawn_blocking, std::move(*listener), secrets->state, settings.wait);
  if (!code) return fail(code.error());

  const Result<nlohmann::json> reply =
      services.exchange(exchange_body(settings, *code, secrets->verifier, device));
  if (!reply) return fail(reply.error());
  return google_user_from_reply(*reply, services.fetch_picture, settings.picture_domain);
}

}  // namespace orvane
