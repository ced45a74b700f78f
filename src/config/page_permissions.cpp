// The page permission tables and the check the desktop layer runs for every
// page call.
#include "config/page_permissions.h"

#include <algorithm>
#include <string>

#include "config/app_config.h"

namespace orvane {
namespace {

// The one entry behind every granted row: both window labels, local origin only. It is a
// namespace-scope constexpr array, so it has static storage and the rows' spans into it stay valid
// for the whole run.
constexpr PermissionEntry kBothWindowsLocalEntries[] = {
    {.window_labels = {kMainWindowLabel, kSplashWindowLabel},
     .origin = PageOrigin::kLocal},
};
// Every row of kGrantedRows refers to this same span, so a change to the entry above changes the
// reach of all grants at once.
constexpr std::span<const PermissionEntry> kBothWindowsLocal =
    kBothWindowsLocalEntries;

// The default set of each of the desktop layer's nine core modules; the
// app module's framework_version is the query of the layer's own version.
constexpr PermissionRow kGrantedRows[] = {
    // app
    {"plugin:app|bundle_type", kBothWindowsLocal},
    {"plugin:app|framework_version", kBothWindowsLocal},
    {"plugin:app|identifier", kBothWindowsLocal},
    {"plugin:app|name", kBothWindowsLocal},
    {"plugin:app|register_listener", kBothWindowsLocal},
    {"plugin:app|remove_listener", kBothWindowsLocal},
    {"plugin:app|supports_multiple_windows", kBothWindowsLocal},
    {"plugin:app|version", kBothWindowsLocal},
    // event
    {"plugin:event|emit", kBothWindowsLocal},
    {"plugin:event|emit_to", kBothWindowsLocal},
    {"plugin:event|listen", kBothWindowsLocal},
    {"plugin:event|unlisten", kBothWindowsLocal},
    // image
    {"plugin:image|from_bytes", kBothWindowsLocal},
    {"plugin:image|from_path", kBothWindowsLocal},
    {"plugin:image|new", kBothWindowsLocal},
    {"plugin:image|rgba", kBothWindowsLocal},
    {"plugin:image|size", kBothWindowsLocal},
    // menu
    {"plugin:menu|append", kBothWindowsLocal},
    {"plugin:menu|create_default", kBothWindowsLocal},
    {"plugin:menu|get", kBothWindowsLocal},
    {"plugin:menu|insert", kBothWindowsLocal},
    {"plugin:menu|is_checked", kBothWindowsLocal},
    {"plugin:menu|is_enabled", kBothWindowsLocal},
    {"plugin:menu|items", kBothWindowsLocal},
    {"plugin:menu|new", kBothWindowsLocal},
    {"plugin:menu|popup", kBothWindowsLocal},
    {"plugin:menu|prepend", kBothWindowsLocal},
    {"plugin:menu|remove", kBothWindowsLocal},
    {"plugin:menu|remove_at", kBothWindowsLocal},
    {"plugin:menu|set_accelerator", kBothWindowsLocal},
    {"plugin:menu|set_as_app_menu", kBothWindowsLocal},
    {"plugin:menu|set_as_help_menu_for_nsapp", kBothWindowsLocal},
    {"plugin:menu|set_as_window_menu", kBothWindowsLocal},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kBothWindowsLocal},
    {"plugin:menu|set_checked", kBothWindowsLocal},
    {"plugin:menu|set_enabled", kBothWindowsLocal},
    {"plugin:menu|set_icon", kBothWindowsLocal},
    {"plugin:menu|set_text", kBothWindowsLocal},
    {"plugin:menu|text", kBothWindowsLocal},
    // path
    {"plugin:path|basename", kBothWindowsLocal},
    {"plugin:path|dirname", kBothWindowsLocal},
    {"plugin:path|extname", kBothWindowsLocal},
    {"plugin:path|is_absolute", kBothWindowsLocal},
    {"plugin:path|join", kBothWindowsLocal},
    {"plugin:path|normalize", kBothWindowsLocal},
    {"plugin:path|resolve", kBothWindowsLocal},
    {"plugin:path|resolve_directory", kBothWindowsLocal},
    // resources
    {"plugin:resources|close", kBothWindowsLocal},
    // tray
    {"plugin:tray|get_by_id", kBothWindowsLocal},
    {"plugin:tray|new", kBothWindowsLocal},
    {"plugin:tray|remove_by_id", kBothWindowsLocal},
    {"plugin:tray|set_icon", kBothWindowsLocal},
    {"plugin:tray|set_icon_as_template", kBothWindowsLocal},
    {"plugin:tray|set_icon_with_as_template", kBothWindowsLocal},
    {"plugin:tray|set_menu", kBothWindowsLocal},
    {"plugin:tray|set_show_menu_on_left_click", kBothWindowsLocal},
    {"plugin:tray|set_temp_dir_path", kBothWindowsLocal},
    {"plugin:tray|set_title", kBothWindowsLocal},
    {"plugin:tray|set_tooltip", kBothWindowsLocal},
    {"plugin:tray|set_visible", kBothWindowsLocal},
    // webview
    {"plugin:webview|get_all_webviews", kBothWindowsLocal},
    {"plugin:webview|internal_toggle_devtools", kBothWindowsLocal},
    {"plugin:webview|webview_position", kBothWindowsLocal},
    {"plugin:webview|webview_size", kBothWindowsLocal},
    // window
    {"plugin:window|activity_name", kBothWindowsLocal},
    {"plugin:window|available_monitors", kBothWindowsLocal},
    {"plugin:window|current_monitor", kBothWindowsLocal},
    {"plugin:window|cursor_position", kBothWindowsLocal},
    {"plugin:window|get_all_windows", kBothWindowsLocal},
    {"plugin:window|inner_position", kBothWindowsLocal},
    {"plugin:window|inner_size", kBothWindowsLocal},
    {"plugin:window|internal_toggle_maximize", kBothWindowsLocal},
    {"plugin:window|is_always_on_top", kBothWindowsLocal},
    {"plugin:window|is_closable", kBothWindowsLocal},
    {"plugin:window|is_decorated", kBothWindowsLocal},
    {"plugin:window|is_enabled", kBothWindowsLocal},
    {"plugin:window|is_focused", kBothWindowsLocal},
    {"plugin:window|is_fullscreen", kBothWindowsLocal},
    {"plugin:window|is_maximizable", kBothWindowsLocal},
    {"plugin:window|is_maximized", kBothWindowsLocal},
    {"plugin:window|is_minimizable", kBothWindowsLocal},
    {"plugin:window|is_minimized", kBothWindowsLocal},
    {"plugin:window|is_resizable", kBothWindowsLocal},
    {"plugin:window|is_visible", kBothWindowsLocal},
    {"plugin:window|monitor_from_point", kBothWindowsLocal},
    {"plugin:window|outer_position", kBothWindowsLocal},
    {"plugin:window|outer_size", kBothWindowsLocal},
    {"plugin:window|primary_monitor", kBothWindowsLocal},
    {"plugin:window|scale_factor", kBothWindowsLocal},
    {"plugin:window|scene_identifier", kBothWindowsLocal},
    {"plugin:window|theme", kBothWindowsLocal},
    {"plugin:window|title", kBothWindowsLocal},
};

// Fails when any key is not strictly below the next one. For example, keys "a", "b", "b" stop at
// the second pair because "b" >= "b", so both a row out of order and a duplicate row are caught.
constexpr bool sorted_and_unique(std::span<const PermissionRow> rows) {
  return std::ranges::adjacent_find(rows, std::ranges::greater_equal{},
                                    &PermissionRow::key) == rows.end();
}
// table_covers looks rows up with lower_bound, which needs this order. A row added out of place or
// twice stops the build instead of being missed at run time.
static_assert(sorted_and_unique(kGrantedRows), "lookups need sorted keys");

bool covers(const PermissionEntry& entry, std::string_view window_label,
            PageOrigin origin) {
  // Both conditions must hold. A remote call never matches, because every entry shown is kLocal,
  // and a label must equal one of the two labels byte for byte.
  return entry.origin == origin &&
         std::ranges::find(entry.window_labels, window_label) !=
             entry.window_labels.end();
}

// True when a row for exactly this key has an entry covering the call.
bool table_covers(std::span<const PermissionRow> rows, std::string_view key,
                  std::string_view window_label, PageOrigin origin) {
  // This is a binary search. lower_bound returns the first row whose key is not less than the
  // command, and that row is the match only when its key is equal.
  const auto row = std::ranges::lower_bound(rows, key, {}, &PermissionRow::key);
  // Past the end or a different key means no row. For example, "plugin:app|versio" lands on
  // "plugin:app|version" and fails the equality test, so a prefix of a key never matches. An empty
  // table always ends here.
  if (row == rows.end() || row->key != key) return false;
  // One covering entry among the row's entries is enough.
  return std::ranges::any_of(row->entries, [&](const PermissionEntry& entry) {
    return covers(entry, window_label, origin);
  });
}

std::string command_not_allowed_text(std::string_view command) {
  // The name goes into the text exactly as the page sent it.
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace

// A span over the static table, valid for the program's lifetime, so Context can keep it.
std::span<const PermissionRow> granted_page_commands() { return kGrantedRows; }

// An empty span, so the deny lookup in check_page_call never refuses a call; only the grant table
// decides.
std::span<const PermissionRow> denied_page_commands() { return {}; }

Result<PageCallRoute> check_page_call(std::string_view command,
                                      std::string_view window_label,
                                      PageOrigin origin) {
  // starts_with compares bytes exactly. Any name without the prefix counts as own, including an
  // empty name or "Plugin:x", which differs only in case.
  const bool own_command = !command.starts_with(kFrameworkCommandPrefix);
  // The tables are skipped only for local pages. A remote page's own command falls through and
  // finds no key in the tables, which hold only "plugin:" names, so it is refused. A remote
  // "plugin:" call is refused too, because every entry is local.
  if (own_command && origin == PageOrigin::kLocal) {
    return PageCallRoute::kOwnCommand;
  }
  // The deny table is checked first, so a deny entry for a key would win over its grant. Because
  // || short-circuits, the grant table is searched only when no deny entry applies.
  if (table_covers(denied_page_commands(), command, window_label, origin) ||
      !table_covers(granted_page_commands(), command, window_label, origin)) {
    return fail(command_not_allowed_text(command));
  }
  // Reached only for a "plugin:" name in kGrantedRows, called from a local page in "main" or
  // "splash".
  return PageCallRoute::kFrameworkCommand;
}

}  // namespace orvane
