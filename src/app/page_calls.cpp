/*
 * Routes each page call after the permission check. Own commands go to the dispatcher as an
 * Invocation, and granted desktop-layer commands are answered here from the product constants or a
 * window's state. check_declared_bytes applies the same permission check before any byte argument
 * is read, then looks up the bound command row and checks the named arguments against it.
 */
#include "app/page_calls.h"

#include <memory>
#include <string>
#include <utility>

#include "base/command_texts.h"
#include "config/app_config.h"
#include "config/page_permissions.h"

namespace orvane {
namespace {

// Window queries address the calling window unless they name another.
DesktopWindow* target_window(const PageCall& call, DesktopApp& app) {
  // The label counts only when args is an object with a string "label"; an array, or a label that
  // is a number, falls back to the calling window.
  const auto label = call.args.is_object() ? call.args.find("label") : call.args.end();
  if (call.args.is_object() && label != call.args.end() && label->is_string()) {
    return app.window(label->get<std::string>());
  }
  return app.window(call.window);
}

Result<JsonAnswer> window_query(const PageCall& call, DesktopApp& app, std::string_view query) {
  DesktopWindow* window = target_window(call, app);
  if (window == nullptr) return fail("The window is closed.");
  if (query == "title") return nlohmann::json(window->title());
  // Any query other than the first three reads focus, which is why framework_answer passes only
  // the five names in its list.
  Result<bool> state = query == "is_visible"     ? window->is_visible()
                       : query == "is_maximized" ? window->is_maximized()
                       : query == "is_minimized" ? window->is_minimized()
                                                 : window->is_focused();
  if (!state) return fail(state.error());
  return nlohmann::json(*state);
}

// The granted desktop-layer commands with an answer in this program; the
// others are granted but have nothing behind them here.
Result<JsonAnswer> framework_answer(const PageCall& call, DesktopApp& app) {
  const std::string& name = call.name;
  if (name == "plugin:app|name") return nlohmann::json(std::string(kProductName));
  if (name == "plugin:app|version") return nlohmann::json(std::string(kProductVersion));
  for (std::string_view query : {"title", "is_visible", "is_maximized", "is_minimized",
                                 "is_focused"}) {
    // For example, "plugin:window|is_visible" matches the second name and calls window_query with
    // "is_visible".
    if (name == "plugin:window|" + std::string(query)) return window_query(call, app, query);
  }
  return fail("Command " + name + " is not available in this program");
}

}  // namespace

Status check_declared_bytes(const DeclaredBytes& declared, const CommandTable& commands) {
  Result<PageCallRoute> route = check_page_call(declared.command, declared.window, declared.origin);
  if (!route) return fail(route.error());
  std::shared_ptr<const CommandRow> command =
      *route == PageCallRoute::kOwnCommand ? commands.find_bound(declared.command) : nullptr;
  if (command == nullptr) return fail(command_not_found_text(declared.command));
  return check_dense_arguments(command->spec.name, command->spec.args, declared.named);
}

void route_page_call(PageCall call, DesktopApp& app, Dispatcher& dispatcher) {
  Result<PageCallRoute> route = check_page_call(call.name, call.window, call.origin);
  if (!route) {
    call.reply(fail(route.error()));
    return;
  }
  if (*route == PageCallRoute::kFrameworkCommand) {
    call.reply(framework_answer(call, app));
    return;
  }
  // The call's fields are moved out, so call must not be used afterwards; its reply travels with
  // the Invocation.
  dispatcher.dispatch_or_reject(Invocation{
      .name = std::move(call.name),
      .args = std::move(call.args),
      .window = std::move(call.window),
      .reply = std::move(call.reply),
  });
}

}  // namespace orvane
