/*
 * Lets check_browser_address refuse the address first, then starts xdg-open (found on PATH)
 * asynchronously with the address as its only argument, answering success once the program has
 * started.
 */
#include "platform/gtk/xdg_opener.h"

#include <glib.h>

#include <string>

#include "platform/gtk/browser_address.h"

namespace orvane {

Status XdgOpener::open_url(std::string_view url) {
  if (Status allowed = check_browser_address(url); !allowed) return allowed;
  std::string program = "xdg-open";
  std::string address(url);
  // g_spawn_async takes non-const char pointers, so both words are copied into local strings that
  // outlive the call.
  char* argv[] = {program.data(), address.data(), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the opener itself.
  const gboolean started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                         nullptr, nullptr, &error);
  if (started) return {};
  std::string text = "Unable to open the address: ";
  // The error may still be null when the spawn fails, so a fixed text stands in for its message.
  text += error != nullptr ? error->message : "the opener could not be started";
  g_clear_error(&error);
  return fail(std::move(text));
}

}  // namespace orvane
