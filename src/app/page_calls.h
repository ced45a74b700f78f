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

// Judges the byte arguments a call names before a layer reads any of them,
// in this order: the permission check's text for a call that is not an own
// command of a local page, "Command <name> not found" for a name that no
// command of `commands` has, then check_dense_arguments() against its row.
Status check_declared_bytes(const DeclaredBytes& declared, const CommandTable& commands);

}  // namespace orvane
