/*
 * Builds the page scripts a smoke driver runs for the status-key checks: store four Pending
 * bookings, focus the first listed status select while wrapping the page's save bridge, note every
 * booking, then wait for the keys and judge what changed. Each script is JavaScript text, with the
 * check's values (key, hold, filter, steps) spliced in as JSON or numbers. All state between
 * scripts lives in window.statusKeys, which only focus_first_status creates, so the later scripts
 * need it to have run first. The helpers are pasted into every script that uses them, because each
 * run is a fresh function scope.
 */
#include "status_keys.h"

#include <string>

#include <nlohmann/json.hpp>

namespace orvane::smoke {
namespace {

using nlohmann::json;

// Shared by the scripts, with the check's own state in window.statusKeys:
// the select the keys began on, a booking named as the owner sees it, the
// bookings' statuses as one text, and where the focus is, in words.
constexpr const char* kHelpers = R"(
  const watched = () => {
    const id = window.statusKeys?.id;
    return id ? document.querySelector(`select.quick-status[data-booking-status="${CSS.escape(id)}"]`) : null;
  };
  const named = (id) => `${db.appointments.find((booking) => booking.id === id)?.client ?? '?'} (${id})`;
  const statuses = (bookings) => bookings.map((booking) => `${booking.id} ${booking.status}`).join(', ');
  const keptFocus = () => document.activeElement === watched() && document.activeElement.markedByTheCheck === true;
  const focusOn = () => {
    const active = document.activeElement;
    if (keptFocus()) return 'the status select the keys began on';
    if (active?.dataset?.bookingStatus) {
      return `the status select of ${named(active.dataset.bookingStatus)}${active.markedByTheCheck ? '' : ' (drawn again)'}`;
    }
    if (!active || active === document.body) return 'the body';
    return active.id || active.outerHTML.slice(0, 60);
  };
)";

// A script of `body` (which returns) with the helpers; `async` for a body
// that awaits.
std::string with_helpers(const std::string& body, bool async = false) {
  // Wraps helpers and body in an arrow function that is called at once; with `async` the call's
  // promise is returned, for a body that uses await. The body gives its own answer: true, or a
  // text of what is not so yet.
  return std::string(async ? "return (async () => {" : "(() => {") + kHelpers + body + (async ? "})()" : "})()");
}

// Every save the page sends is recorded with when it went and answered (the
// document itself, not a copy: the page's next change is made to a copy),
// and while held it waits for releaseHeldSaves(); the check's key presses
// are noted, with where the focus was, before the page sees them.
constexpr const char* kWatch = R"(
  if (!window.statusKeys) {
    const bridge = window.desktop;
    const send = bridge.save;
    const check = { id: '', options: [], before: null, sent: [], trips: [], held: [], inFlight: 0,
                    holding: HOLD, keys: [] };
    window.statusKeys = check;
    bridge.save = (data) => {
      check.sent.push(data);
      const go = () => {
        const trip = { sent: performance.now() };
        check.trips.push(trip);
        check.inFlight += 1;
        return send(data).finally(() => { trip.answered = performance.now(); check.inFlight -= 1; });
      };
      if (!check.holding) return go();
      return new Promise((resolve, reject) => check.held.push(() => go().then(resolve, reject)));
    };
    window.releaseHeldSaves = () => {
      check.holding = false;
      for (const go of check.held.splice(0)) go();
    };
    window.addEventListener('keydown', (event) => {
      if (event.key === KEY) check.keys.push({ on: focusOn(), at: performance.now() });
    }, true);
  }
)";

// Where each key landed, and how the first key's save went in time, in words.
constexpr const char* kKeysInWords = R"(
  const keysInWords = () => {
    const { keys, trips } = window.statusKeys;
    const landed = `${KEY} pressed on [${keys.map((key) => key.on).join(' / ')}]`;
    const trip = trips[0];
    if (!trip?.answered || keys.length < 2) return landed;
    const after = keys[1].at - trip.answered;
    return `${landed}; the first key's save left ${Math.round(trip.sent - keys[0].at)} ms after it`
      + ` and answered ${Math.round(trip.answered - trip.sent)} ms later; the second key reached the page`
      + (after >= 0 ? ` ${Math.round(after)} ms after that answer` : ` ${Math.round(-after)} ms before it`);
  };
)";

// The key's name and the hold, as the scripts that need them read them.
std::string key_constants(const StatusKeys& keys) {
  // The key goes through JSON so any quote or backslash in its name still makes a valid string
  // literal; e.g. ArrowDown while holding gives const KEY = "ArrowDown"; const HOLD = true;.
  return "const KEY = " + json(keys.key).dump() + "; const HOLD = " + (keys.hold_saves ? "true" : "false") + ";";
}

}  // namespace

// Each early return means poll again. The page is moved to Appointments and re-rendered only when
// its page or filter differ, so a repeated poll does not redraw the table.
std::string focus_first_status(const StatusKeys& keys) {
  // kWatch comes after the checks, so saves are watched only once a Pending select exists. Its
  // guard stops a second pass from wrapping the bridge twice, and its keydown listener keeps the
  // first pass's focusOn. Marking the select lets keptFocus tell it from a redrawn select of the
  // same booking.
  return with_helpers(key_constants(keys) + R"(
  const skip = document.querySelector('.tour-skip');
  if (skip?.checkVisibility()) { skip.click(); return 'the guided tour was shown'; }
  if (!document.hasFocus()) return 'the window has not the keyboard yet';
  const filter = )" + json(keys.filter).dump() + R"(;
  if (page !== 'Appointments' || statusFilter !== filter) {
    navigate('Appointments');
    statusFilter = filter;
    render();
  }
  const select = document.querySelector('#appointment-table select.quick-status');
  if (!select) return 'no status select listed: ' + document.querySelector('.appointment-count')?.textContent;
  if (select.value !== 'Pending') return 'the first booking listed shows ' + select.value;
)" + kWatch + R"(
  window.statusKeys.id = select.dataset.bookingStatus;
  window.statusKeys.options = [...select.options].map((option) => option.value);
  select.markedByTheCheck = true;
  select.focus();
  return keptFocus() || 'the status select did not take the focus';
)");
}

// Keeps each booking as its JSON text by id, from the page's db and from the bridge's load, so
// only_first_changed can compare whole records later.
std::string note_bookings() {
  return with_helpers(R"(
  const texts = (bookings) => new Map(bookings.map((booking) => [booking.id, JSON.stringify(booking)]));
  const stored = await window.desktop.load();
  window.statusKeys.before = { page: texts(db.appointments), store: texts(stored.appointments) };
  return keptFocus() || 'the focus left the status select for ' + focusOn();
)", true);
}

// All five counts must agree at once: with saves held this stays false until release_held_saves,
// and a save in flight keeps it false.
std::string keys_answered() {
  return with_helpers(R"(
  const { keys, sent, held, inFlight } = window.statusKeys;
  const busy = document.querySelectorAll('select.quick-status[aria-busy="true"], select.quick-status:disabled').length;
  if (keys.length >= 2 && sent.length > 0 && held.length === 0 && inFlight === 0 && busy === 0) return true;
  return `${keys.length} key(s) arrived, ${sent.length} save(s) sent, ${held.length} held, ${inFlight} running,`
    + ` ${busy} status select(s) busy`;
)");
}

// The wanted status is the option `steps` places after Pending in the order noted at focus time;
// e.g. options Pending, Confirmed, Done with steps 1 give Confirmed. An index past the end gives
// undefined, which no status equals, so the check fails.
std::string only_first_changed(const StatusKeys& keys) {
  // The same comparison runs on the page and on the store, and both must come out empty along with
  // the focus. Ids noted but gone count as removed. Success answers with an object holding a note
  // rather than true.
  return with_helpers(key_constants(keys) + kKeysInWords + R"(
  const check = window.statusKeys;
  const wanted = check.options[check.options.indexOf('Pending') + )" + std::to_string(keys.steps) + R"(];
  // Every booking whose record is not as noted, in words; the one the keys
  // began on is fine when only its status is now the wanted one.
  const changes = (before, bookings) => {
    const found = [];
    const seen = new Set();
    for (const booking of bookings) {
      seen.add(booking.id);
      const text = before.get(booking.id);
      if (text === JSON.stringify(booking)) continue;
      const old = text === undefined ? null : JSON.parse(text);
      const onlyStatus = old !== null && JSON.stringify({ ...old, status: booking.status }) === JSON.stringify(booking);
      if (booking.id === check.id && onlyStatus && booking.status === wanted) continue;
      found.push(`${named(booking.id)} ${old ? old.status : 'added'} → ${booking.status}`
        + (old && !onlyStatus ? ' and more of its record' : ''));
    }
    for (const id of before.keys()) if (!seen.has(id)) found.push(`${named(id)} removed`);
    const first = bookings.find((booking) => booking.id === check.id);
    if (first?.status !== wanted && !found.some((change) => change.startsWith(named(check.id)))) {
      found.push(`${named(check.id)} still ${first?.status}`);
    }
    return found;
  };
  const stored = await window.desktop.load();
  const problems = [];
  const inPage = changes(check.before.page, db.appointments);
  const inStore = changes(check.before.store, stored.appointments);
  if (inPage.length) problems.push('in the page: ' + inPage.join(', '));
  if (inStore.length) problems.push('in the store: ' + inStore.join(', '));
  if (!keptFocus()) problems.push('focus on ' + focusOn());
  else if (watched().value !== wanted) problems.push('the select shows ' + watched().value);
  if (problems.length === 0) return { note: `${named(check.id)} went from Pending to ${wanted}; ${keysInWords()}` };
  return `wanted only ${named(check.id)} changed, to ${wanted}, with the focus on its select; `
    + `${problems.join('; ')}; ${keysInWords()}`;
)", true);
}

// Replaces services, clients and appointments in a clone of db with four Pending bookings, a1 to
// a4, at 10:00 on the next four days, all on the first staff member. Dates start from noon, away
// from midnight, where a clock change could move the day. The document is persisted, then the
// workspace loads again.
std::string store_pending_bookings() {
  return R"(return (async () => {
  const day = (ahead) => {
    const moment = new Date();
    moment.setHours(12, 0, 0, 0);
    moment.setDate(moment.getDate() + ahead);
    return dateKey(moment);
  };
  const blank = { email: '', nic: '', gender: '', addressLine1: '', addressLine2: '', city: '', postalCode: '' };
  const names = ['Nimali Silva', 'Asha Perera', 'Dilani Fonseka', 'Ruwani Jayasuriya'];
  const next = structuredClone(db);
  next.services = [{ id: 'v1', name: 'Gel manicure', duration: 45, price: 3500 }];
  next.clients = names.map((name, index) => ({
    id: `c${index + 1}`, name, contact: `077123456${index}`, phone: `077123456${index}`, ...blank, regular: false,
  }));
  next.appointments = names.map((name, index) => ({
    id: `a${index + 1}`, client: name, clientId: `c${index + 1}`, phone: `077123456${index}`, ...blank,
    service: 'Gel manicure', staff: next.staff[0].id, date: day(index + 1), time: '10:00', duration: 45,
    price: 3500, deposit: 0, status: 'Pending',
  }));
  if (!await persist(next)) return 'persist refused the document';
  await loadWorkspace();
  return workspaceReady || 'the workspace did not open again';
})())";
}

// With holding on, every save the page sends waits in check.held, so exactly one means the second
// key sent none.
std::string both_keys_save_held() {
  return with_helpers(R"(
  const { keys, held } = window.statusKeys;
  if (keys.length >= 2 && held.length === 1) return true;
  return `${keys.length} key(s) arrived on [${keys.map((key) => key.on).join(' / ')}], ${held.length} save(s) held,`
    + ` focus on ${focusOn()}`;
)");
}

// Fits store_pending_bookings with the first key reaching Confirmed: the sent documents, each
// reduced by statuses() and joined with ' | ', must read exactly one save of a1 Confirmed with a2
// to a4 Pending; a second save would add ' | ...' and fail the match.
std::string held_moment_holds() {
  return with_helpers(R"(
  const check = window.statusKeys;
  const select = watched();
  const problems = [];
  if (!keptFocus()) problems.push('focus on ' + focusOn());
  if (select?.getAttribute('aria-busy') !== 'true') {
    problems.push('aria-busy ' + JSON.stringify(select?.getAttribute('aria-busy') ?? null));
  }
  if (select?.value !== 'Confirmed') problems.push('the select shows ' + select?.value);
  const sent = check.sent.map((data) => statuses(data.appointments));
  if (sent.join(' | ') !== 'a1 Confirmed, a2 Pending, a3 Pending, a4 Pending') problems.push('saves sent: ' + sent.join(' | '));
  if (problems.length) problems.push(`keys pressed on [${check.keys.map((key) => key.on).join(' / ')}]`);
  return problems.length === 0 || problems.join('; ');
)");
}

// Runs each held save in the order held and stops holding, so any later save goes at once.
std::string release_held_saves() {
  return "(() => { window.releaseHeldSaves(); return true; })()";
}

}  // namespace orvane::smoke
