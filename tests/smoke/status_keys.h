// The page scripts of the status-key checks: an owner's two quick keys on a
// booking's status select in the Appointments table, pressed in the
// program's own web view by the caller (xdotool). The scripts watch every
// save the page sends (holding them when asked), note the bookings before
// the keys, and judge afterwards that only the booking the keys began on
// changed, to the status its select's option order puts the keys at, with
// the focus still on its select; a failure names the bookings that changed.
#pragma once

#include <string>

namespace orvane::smoke {

struct StatusKeys {
  std::string key;     // the key's name as the page sees it ("ArrowUp")
  bool hold_saves;     // saves wait until releaseHeldSaves()
  std::string filter;  // the Appointments page's status filter
  int steps;           // where the booking ends, counted from Pending in the select's options
};

// Shows the Appointments page with `keys.filter`, starts watching saves and
// keys, and gives the first listed booking's status select the focus; true
// once it has it, else why not yet (the guided tour of a first sign-in is
// skipped first).
std::string focus_first_status(const StatusKeys& keys);

// Notes every booking, in the page and in the store, before the keys.
std::string note_bookings();

// True once both keys arrived, every save sent has answered and no status
// select is busy.
std::string keys_answered();

// True when only the booking the keys began on changed, in the page and in
// the store, to its wanted status, and its very select has the focus; else
// what went wrong, which bookings changed and where each key landed.
std::string only_first_changed(const StatusKeys& keys);

// The held status: four Pending bookings, one a day from tomorrow, so the
// table lists a1 first; saved and opened as a sign-in does.
std::string store_pending_bookings();

// True once both keys arrived and the one save sent is held.
std::string both_keys_save_held();

// At the held moment: the owner is still on the select, which is busy and
// shows the status the first key chose; only that change was sent.
std::string held_moment_holds();

std::string release_held_saves();

}  // namespace orvane::smoke
