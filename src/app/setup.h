// The set-up procedure: runs once on the main thread when the event loop
// starts, before any command, and builds the shared Workspace.
#pragma once

#include <memory>

#include "app/workspace.h"
#include "base/result.h"

namespace orvane {

// Resolves the data folder (<application folder>/workspace) and builds the
// Workspace around it. Fails when the user's data folder cannot be found.
Result<std::unique_ptr<Workspace>> setup_app();

}  // namespace orvane
