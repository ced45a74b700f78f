// What the smoke drivers do to the program's own web views: find a window's
// view and run a script in its page, answered on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"

namespace orvane::smoke {

// The web view of a window of the GTK layer; null when it has none (closed).
WebKitWebView* web_view_of(DesktopWindow* window);

// Runs `body` in `view`'s page as the body of an async function; `done` gets
// its value as JSON, or a text saying why the script failed.
void run_page_script(WebKitWebView* view, const std::string& body,
                     std::function<void(const nlohmann::json&)> done);

}  // namespace orvane::smoke
