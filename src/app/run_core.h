// The run procedure shared by the program and the headless test host: build
// the context on its own thread, register the shared state, the set-up
// procedure and the dispatcher, and hand the main thread to the desktop layer.
#pragma once

#include "platform/desktop.h"
#include "portal/network_seams.h"
#include "updater/updater_seams.h"

namespace orvane {

// Exit status of every start-up failure.
inline constexpr int kStartupFailureStatus = 101;

// Runs the application on `layer` until its event loop ends. Start-up
// failures write their text to standard error and answer 101; the end of the
// event loop answers the layer's status (0 when the last window closed).
// `network` points the portal clients and the updater at test fakes and
// `updater` gives the updater a test key and install target; the program
// passes neither.
int run_core(DesktopLayer& layer, NetworkSeams network = {}, UpdaterSeams updater = {});

}  // namespace orvane
