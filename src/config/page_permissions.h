// Which calls the pages may make through the command channel.
//
// A call names either one of the program's own commands or, with a name of
// the form "plugin:<module>|<command>", a command of the desktop layer's own
// modules. Own commands from the program's own pages go to the dispatcher
// without a check. Desktop-layer commands run only where the grant table
// covers them: the desktop layer's core default set of 92 commands, for the
// windows "main" and "splash" and for local pages only. No command that
// moves, resizes, shows, hides, closes, drags or retitles a window, and no
// dialog, opener or updater command, is granted; the pages reach those
// through own commands. The tables are constant data, sorted by key, and
// never change while the program runs.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/result.h"

namespace orvane {

// Where the calling page comes from. A page is local when the desktop layer
// serves it from the embedded assets under the program's own origin; any
// other page is remote.
enum class PageOrigin { kLocal, kRemote };

// Where a call that passed the check goes.
enum class PageCallRoute {
  kOwnCommand,        // to the dispatcher
  kFrameworkCommand,  // to the desktop-layer module that the name addresses
};

inline constexpr std::string_view kFrameworkCommandPrefix = "plugin:";

// The windows and the origin that one table entry applies to. Labels are
// whole texts without wildcards, so "main" does not cover "main2". No entry
// carries a scope.
struct PermissionEntry {
  std::array<std::string_view, 2> window_labels;
  PageOrigin origin;
};

// A command key "plugin:<module>|<command>" and its entries.
struct PermissionRow {
  std::string_view key;
  std::span<const PermissionEntry> entries;
};

// The grant table: 92 keys, each with one entry for "main" and "splash",
// local pages only. Sorted by key.
std::span<const PermissionRow> granted_page_commands();

// The denied table, consulted before the grant table. It is empty.
std::span<const PermissionRow> denied_page_commands();

// Decides one page call. The desktop layer calls it for every call and
// forwards the error text to the page unchanged. In this order:
//   1. A name without the "plugin:" prefix from a local page is an own
//      command: kOwnCommand. (A name the dispatcher does not know is then
//      answered with command_not_found_text by the dispatcher's caller.)
//   2. Any other call (every call of a remote page included) is refused
//      when a denied entry covers its window and origin,
//   3. and otherwise allowed only when a grant entry for its exact name
//      covers its window label and origin: kFrameworkCommand.
// A refusal answers "Command <name> not allowed by ACL" with the name as
// called.
Result<PageCallRoute> check_page_call(std::string_view command,
                                      std::string_view window_label,
                                      PageOrigin origin);

}  // namespace orvane
