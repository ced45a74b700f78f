// The program's start: one copy per user, the GTK desktop layer, then the
// shared core on it.
//
// Started with --self-check alone (as an update is before it is installed,
// updater/self_check.h), it prints its product name and ends with 0 at once.
//
// Exit status: a second start hands its command line and working folder to
// the running copy and ends with 0; a display that cannot be opened ends
// with 101 and "Unable to start Orvane Bookings: <reason>" on standard error.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/desktop.h"
#include "platform/gtk/gtk_layer.h"
#include "portal/network_seams.h"
#include "updater/updater_seams.h"

namespace orvane {

// What the smoke tests change about the program: where its HTTPS clients
// connect, the updater's key, and a layer around the GTK layer that drives
// the pages. orvane-bookings passes none.
struct ProgramSeams {
  NetworkSeams network;
  UpdaterSeams updater;
  std::function<std::unique_ptr<DesktopLayer>(GtkLayer&)> wrap_layer;
};

int run_bookings(std::span<char* const> command_line, ProgramSeams seams = {});

}  // namespace orvane
