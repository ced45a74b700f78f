// The road of every call a page makes: the permission check first, then
// either the dispatcher (own commands) or the few desktop-layer queries that
// have a plain answer here. Runs on the main thread.
#pragma once

#include "app/dispatcher.h"
#include "platform/desktop.h"

namespace orvane {

// Answers `call` exactly once: refused with the permission check's text, an
// own command through the dispatcher ("Command <name> not found" when none is
// bound), or a granted desktop-layer query.
void route_page_call(PageCall call, DesktopApp& app, Dispatcher& dispatcher);

}  // namespace orvane
