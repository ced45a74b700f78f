// What the running copy does when the program is started again.
#pragma once

#include "platform/desktop.h"

namespace orvane {

// Brings the splash window, or else the main window, forward: shown and
// focused. A minimised window stays minimised. Failures are ignored; with
// neither window open nothing happens. Answers whether a window was there.
// Main thread only.
bool focus_existing_window(DesktopApp& app);

}  // namespace orvane
