// Runs the program (its run procedure, core and embedded pages on the GTK
// layer, as orvane-bookings does) on a virtual display and goes through the
// access screens in its own web engine as a new owner would:
//   1. the main page's boot reaches the core (its auth_status call);
//   2. the owner enters from the splash (or the hand-over comes first) and
//      the main window shows the sign-up screen;
//   3. a sign-up lands in the workspace showing the business;
//   4. a sign-out shows the sign-in screen, and a sign-in lands in the
//      workspace again;
//   5. the appointment tables' quick status control shows its status's
//      colour in this engine;
//   6. the program ends with 0 when its windows close.
// The page is driven with JavaScript evaluated in its web view; a picture of
// the web view is kept at each screen in <output folder>.
//
// Given a booking document, it then also times `persist` in the program's own
// engine for the pages benchmark (bench/pages): the document is saved and
// loaded once, then three round trips of one changed appointment are timed,
// split into the page's own work and the time inside the bridge's save; it
// prints them as one JSON line and writes the page's document to
// <output folder>/engine-document.json, whose save the core is timed on alone.
//
// Given --typed-date, it then shows the Appointments page with 5 November 2025
// as its To date, puts the focus into that field once the window has the
// keyboard and writes <flag file>; the caller (typed_date_check.sh) then
// types 03/20/2026 and Tab with xdotool, one key at a time, as an owner does,
// and the step holds once the page took 2026-03-20 and the focus left the
// field for the next control, "Today". (This engine's date field does not
// move on by itself once a part is full: the owner's "/" moves it on.) Then
// the focus goes into To again and <flag file>-enter is written: the caller
// types 04/01/2026 and Enter, the page takes 2026-04-01 and the focus stays
// in the very same field, in its last part; then <flag file>-tab, at which
// the caller presses Tab once, and the step holds once the focus is on
// "Today" (this engine gives a date field's picker no Tab stop).
//
// Given --held-status, it then saves a document with four Pending bookings on
// the coming days, shows the Appointments page, holds the page's saves (its
// bridge's save waits until released), puts the focus on the first booking's
// status select once the window has the keyboard and writes <flag file>; the
// caller (status_keys_check.sh) then presses ArrowUp, and ArrowUp again 0.3 s
// later, with xdotool. Once both keys arrived and the status's save is held,
// the focus must still be on that very select, marked busy (aria-busy), with
// Confirmed chosen and only that change sent. The save is then let through,
// and once the page is idle exactly that booking is Confirmed, in the page
// and in the store, the others as they were, with the focus on its select.
// (A control disabled while it saves drops the focus to the body, and a
// later key then lands elsewhere.)
//
// Given --filtered-status, it then saves a document of many bookings (the
// benchmarks' corpus; its core's save keeps the window waiting about a
// second), shows the Appointments page's Pending list, puts the focus on its
// first booking's status select and writes <flag file>; the caller presses
// ArrowDown, and ArrowDown again 0.4 s later but not before <flag
// file>-saving says the first key's save has reached the core. The core runs
// it on the window's thread, so the second key waits with the window and
// reaches the page after that save answered, never while its select is busy
// (the page's own work before the save grows with the document). The booking
// the owner is on stays listed while the focus is in its row, so once every
// save answered exactly that booking has moved two statuses down from Pending
// (the select's option order), in the page and in the store, every other
// booking as it was, with the focus still on its select. (A row that leaves
// the list at once takes the focus with it to the next row, and the second
// key changes that booking instead.)
//
// Given --dialog-from-nowhere, it then skips the guided tour and loads the
// main page again: a fresh start, the workspace opened with the focus on
// nothing and no place of the owner's noted. Once the window has the
// keyboard it writes <flag file>; the caller (dialog_from_nowhere_check.sh)
// presses Ctrl+Alt+N. Once the new-appointment dialog is open it writes
// <flag file>-escape and the caller presses Escape; once the dialog is closed
// and the page's heading has the focus it writes <flag file>-tab and the
// caller presses Tab, which must land on an element of the page, not on the
// window's frame (its title bar buttons, where Tab then Enter would minimise
// the window).
//
// Given --export, it then exports from the signed-in page a small customer
// pass (its bytes as an array of numbers) and the Reports page's PDF report
// (the Download PDF report button, which hands the file over as a
// Uint8Array); each save dialog is the program's own GTK dialog, which the
// caller answers (export_check.sh types <folder>/customer-pass.png, then
// <folder>/report.pdf into them with xdotool). The steps hold once the pass
// file holds exactly the pass's bytes and the report is a whole PDF file.
//
//   orvane-access-check <output folder>
//       [<document.json> | --export <folder> | --typed-date <flag file>
//        | --held-status <flag file> | --filtered-status <flag file>
//        | --dialog-from-nowhere <flag file>]
//
// Prints one line per step and ends with 1 when a step failed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_core.h"
#include "config/app_config.h"
#include "platform/gtk/gtk_layer.h"
#include "booking_corpus.h"
#include "page_script.h"
#include "status_keys.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using smoke::run_page_script;
using smoke::StatusKeys;
using smoke::web_view_of;

constexpr const char* kOwnerName = "Mira Fernando";
constexpr const char* kBusiness = "Mira's Nail Studio";
constexpr const char* kEmail = "mira@nail-studio.example";
constexpr const char* kPassword = "mira studio password";

constexpr guint kPollMilliseconds = 250;
constexpr gint64 kStepLimitMicroseconds = 60 * G_USEC_PER_SEC;

// Answers true once a visible heading reads `text`; else what the page
// shows, for the failure line.
std::string heading_shown(const std::string& text) {
  return "(() => { const wanted = " + json(text).dump() + ";"
         " const shown = [...document.querySelectorAll('h1, h2')].filter((h) => h.checkVisibility());"
         " return shown.some((h) => h.textContent.trim() === wanted)"
         " || 'headings: ' + JSON.stringify(shown.map((h) => h.textContent.trim())); })()";
}

// Answers true once the workspace shows the business; else what stands in
// the way (the access screen's error line first).
std::string workspace_shown() {
  return "(() => { const shell = document.querySelector('.shell');"
         " const label = document.getElementById('business-label');"
         " if (shell && !shell.hidden && shell.checkVisibility() && label?.textContent === " +
         json(kBusiness).dump() +
         ") return true;"
         " const error = document.getElementById('access-error')?.textContent;"
         " return 'no workspace yet; access error: ' + JSON.stringify(error ?? null)"
         " + ', business label: ' + JSON.stringify(label?.textContent ?? null); })()";
}

// Fills #access-form's fields by name and submits it; true when the form
// had every field.
std::string submit_access_form(const json& fields) {
  return "(() => { const form = document.getElementById('access-form');"
         " if (!form) return 'no #access-form';"
         " const fields = " + fields.dump() + ";"
         " for (const [name, value] of Object.entries(fields)) {"
         "   const field = form.elements.namedItem(name);"
         "   if (!field) return 'no field ' + name;"
         "   field.value = value;"
         "   field.dispatchEvent(new Event('input', { bubbles: true }));"
         "   field.dispatchEvent(new Event('change', { bubbles: true }));"
         " }"
         " form.requestSubmit(); return true; })()";
}

// Saves `document` through persist and opens it again as a sign-in does.
std::string store_document(const std::string& document) {
  return "return (async () => { if (!await persist(" + document + ")) return 'persist refused the document';"
         " await loadWorkspace(); return workspaceReady || 'the workspace did not open again'; })()";
}

// Three persists of one changed appointment, with the bridge's save wrapped
// to tell its time apart; answers the medians and the page's document.
constexpr const char* kTimePersist = R"(return (async () => {
  const bridge = window.desktop;
  const save = bridge.save;
  const trips = [];
  const inBridge = [];
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  try {
    for (let round = 0; round < 3; round += 1) {
      const marks = {};
      bridge.save = (data) => {
        marks.sent = performance.now();
        return save(data).finally(() => { marks.answered = performance.now(); });
      };
      const next = structuredClone(db);
      next.appointments[round].notes = `Changed in the program's engine, round ${round}`;
      const started = performance.now();
      if (!await persist(next)) return 'persist refused the change';
      trips.push(performance.now() - started);
      inBridge.push(marks.answered - marks.sent);
    }
  } finally {
    bridge.save = save;
  }
  return { figures: { appointments: db.appointments.length, persist_ms: median(trips),
                      bridge_ms: median(inBridge) }, document: db };
})())";

// A PNG image of one pixel, as the pass dialog hands its image over: one
// number per byte.
constexpr std::array<unsigned char, 70> kTinyPng = {
    137, 80, 78, 71, 13,  10,  26,  10,  0,   0,  0,   13, 73, 72,  68,  82,  0,   0,
    0,   1,  0,  0,  0,   1,   8,   6,   0,   0,  0,   31, 21, 196, 137, 0,   0,   0,
    13,  73, 68, 65, 84,  120, 156, 99,  208, 206, 217, 240, 31, 0,  4,   84,  2,   71,
    156, 2,  201, 14, 0,  0,   0,   0,   73,  69,  78,  68,  174, 66, 96,  130};

std::string export_tiny_pass() {
  const json bytes(std::vector<unsigned char>(kTinyPng.begin(), kTinyPng.end()));
  return "return (async () => { const saved = await window.desktop.exportCustomerPass(" +
         bytes.dump() + "); return saved === true || 'the export answered ' + JSON.stringify(saved); })()";
}

bool holds_tiny_pass(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return held == std::string(kTinyPng.begin(), kTinyPng.end());
}

// Shows the Reports page and clicks its Download PDF report button, once no
// export is on its way (its button busy meanwhile).
constexpr const char* kDownloadReport =
    "(() => { navigate('Reports'); const button = document.querySelector('[data-export-report]');"
    " if (!button) return 'no Download PDF report button';"
    " if (button.getAttribute('aria-busy') === 'true') return 'a report export is on its way';"
    " button.click(); return true; })()";

// The page's own word that the report was saved (or the alert it shows).
constexpr const char* kReportSaved =
    "(() => { const shown = [...document.querySelectorAll('.app-alert-message')].map((m) => m.textContent);"
    " return shown.includes('PDF report saved successfully.') || shown.join(' / ') || 'no alert yet'; })()";

// A PDF file written whole: its header first and its end-of-file mark last.
bool holds_whole_pdf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t end = held.rfind("%%EOF");
  return held.starts_with("%PDF-") && end != std::string::npos &&
         held.find_first_not_of("\r\n", end + 5) == std::string::npos;
}

// The guided tour of a first sign-in is skipped first.
constexpr const char* kFocusToDate =
    "(() => { const skip = document.querySelector('.tour-skip');"
    " if (skip?.checkVisibility()) { skip.click(); return 'the guided tour was shown'; }"
    " if (!document.hasFocus()) return 'the window has not the keyboard yet';"
    " navigate('Appointments'); setAppointmentDateRange('', '2025-11-05'); render();"
    " const field = document.getElementById('appointment-date-to');"
    " if (!field) return 'no To date field'; field.focus();"
    " return document.activeElement === field || 'the To date field did not take the focus'; })()";

// The typed date taken whole and the focus on the next control; else what
// the page shows.
constexpr const char* kTypedDateTaken =
    "(() => { const active = document.activeElement;"
    " if (appointmentDateTo === '2026-03-20' && active?.matches('[data-appointment-today]')) return true;"
    " return 'To ' + JSON.stringify(appointmentDateTo) + ', field '"
    " + JSON.stringify(document.getElementById('appointment-date-to')?.value)"
    " + ', focus on ' + (active?.id || active?.outerHTML.slice(0, 60)); })()";

// The To field given the focus afresh (on its first part), marked so that
// the steps after Enter tell the same element from one drawn again.
constexpr const char* kFocusToDateAgain =
    "(() => { const field = document.getElementById('appointment-date-to');"
    " if (!field) return 'no To date field'; field.markedByTheCheck = true; field.focus();"
    " return document.activeElement === field || 'the To date field did not take the focus'; })()";

constexpr const char* kEnteredDateTaken =
    "(() => appointmentDateTo === '2026-04-01' || 'To ' + JSON.stringify(appointmentDateTo))()";

// Enter took the date and the owner is still in the field they typed into.
constexpr const char* kStillInTypedField =
    "(() => { const active = document.activeElement;"
    " if (active?.id === 'appointment-date-to' && active.markedByTheCheck === true) return true;"
    " return 'focus on ' + (active?.id || active?.outerHTML.slice(0, 60))"
    " + (active?.id === 'appointment-date-to' ? ', a To field drawn again' : ''); })()";

constexpr const char* kTabbedAfterEnter =
    "(() => { const active = document.activeElement;"
    " if (appointmentDateTo === '2026-04-01' && active?.matches('[data-appointment-today]')) return true;"
    " return 'To ' + JSON.stringify(appointmentDateTo) + ', focus on '"
    " + (active?.id || active?.outerHTML.slice(0, 60)); })()";

// The guided tour of a first sign-in skipped, when it shows.
constexpr const char* kTourSkipped =
    "(() => { const skip = document.querySelector('.tour-skip');"
    " if (!skip?.checkVisibility()) return true; skip.click(); return 'the guided tour was shown'; })()";

// The page loaded again, marked so that the next step tells the new page from this one.
constexpr const char* kLoadAgain =
    "(() => { window.loadedBeforeTheCheck = true; setTimeout(() => location.reload()); return true; })()";

// The workspace of the page loaded again, the focus on nothing and the
// window with the keyboard.
std::string fresh_workspace_shown() {
  return "(() => { if (window.loadedBeforeTheCheck) return 'not loaded again yet';"
         " const shown = " +
         workspace_shown() +
         "; if (shown !== true) return shown;"
         " if (!document.hasFocus()) return 'the window has not the keyboard yet';"
         " return document.activeElement === document.body || 'the focus is on '"
         " + document.activeElement?.outerHTML.slice(0, 60); })()";
}

constexpr const char* kNewAppointmentOpen =
    "(() => document.getElementById('modal')?.open === true || 'no dialog open')()";

constexpr const char* kClosedOnHeading =
    "(() => { const active = document.activeElement;"
    " if (document.getElementById('modal')?.open) return 'the dialog is still open';"
    " return active?.matches('#content h1') || 'focus on ' + (active === document.body ? 'the body'"
    " : active?.outerHTML.slice(0, 60)); })()";

constexpr const char* kTabbedIntoThePage =
    "(() => { const active = document.activeElement;"
    " if (document.hasFocus() && active?.closest('#content') && !active.matches('#content h1')) return true;"
    " return 'focus on ' + (!document.hasFocus() ? 'something outside the page'"
    " : active === document.body ? 'the body' : active?.outerHTML.slice(0, 60)); })()";

// The held status: ArrowUp twice while the first key's save is held; the
// second key finds the select busy, so the booking ends one status up.
const StatusKeys kHeldKeys{"ArrowUp", true, "All statuses", -1};

// The filtered status: ArrowDown twice on the Pending list, each key taken.
const StatusKeys kFilteredKeys{"ArrowDown", false, "Pending", 2};

// Enough bookings that the core's save of the document keeps the window
// waiting past the second key (over a second on a busy machine), few enough
// that the check stays within about a minute.
constexpr std::size_t kFilteredBookings = 6'000;

// The filtered status's document, its first day tomorrow (so a run across
// midnight still finds every booking ahead), with no one waiting: a
// cancelled slot offered to a waiting customer would open a dialog.
std::string many_bookings() {
  GDateTime* now = g_date_time_new_now_local();
  GDateTime* tomorrow = g_date_time_add_days(now, 1);
  gchar* day = g_date_time_format(tomorrow, "%Y-%m-%d");
  json document = bench::booking_corpus({kFilteredBookings, 0}, day);
  g_free(day);
  g_date_time_unref(tomorrow);
  g_date_time_unref(now);
  document["waitlist"] = json::array();
  return document.dump();
}

constexpr const char* kClickSignOut =
    "(() => { const button = [...document.querySelectorAll('[data-signout]')]"
    ".find((b) => b.checkVisibility());"
    " if (!button) return 'no visible sign-out button'; button.click(); return true; })()";

// The appointment tables' quick status control wears its status's colour,
// following the chosen option (a :has() rule of styles.css); answers true,
// else what it showed. The control is made here: the new workspace has no
// bookings yet.
constexpr const char* kQuickStatusColours = R"((() => {
  const content = document.getElementById('content');
  const select = document.createElement('select');
  select.className = 'quick-status';
  select.innerHTML = '<option value="Confirmed">Confirmed</option>'
    + '<option value="Pending">Pending</option><option value="Cancelled">Cancelled</option>';
  const accent = document.createElement('span');
  accent.style.color = 'var(--accent)';
  content.append(select, accent);
  const shown = ['Confirmed', 'Pending', 'Cancelled'].map((status) => {
    select.value = status;
    return getComputedStyle(select).color;
  });
  const wanted = [getComputedStyle(accent).color, 'rgb(168, 121, 66)', 'rgb(180, 99, 120)'];
  select.remove();
  accent.remove();
  return shown.join() === wanted.join() || `shown ${shown.join(' / ')}, wanted ${wanted.join(' / ')}`;
})())";

constexpr const char* kEnterFromSplash =
    "(() => { const button = document.getElementById('splash-enter');"
    " if (!button || button.disabled) return false; button.click(); return true; })()";

// One step of the walk: `script` is evaluated in the main page until it
// answers true or { note } (printed) (or once, for an action); `ready`, when
// set, is checked natively instead, with `meanwhile` run at each look.
// `picture` names the picture kept once the step holds.
struct Step {
  std::string what;
  std::string script;
  bool repeat = true;  // false: an action, answered once
  std::function<bool()> ready;
  std::function<void()> meanwhile;
  std::string picture;
};

Step wait_for(std::string what, std::string script, std::string picture) {
  return Step{std::move(what), std::move(script), true, {}, {}, std::move(picture)};
}

Step act(std::string what, std::string script) {
  return Step{std::move(what), std::move(script), false, {}, {}, {}};
}

Step natively(std::string what, std::function<bool()> ready, std::function<void()> meanwhile = {}) {
  return Step{std::move(what), {}, true, std::move(ready), std::move(meanwhile), {}};
}

// The caller asked for `keys` by writing `flag`.
Step asked_for(const std::string& keys, const fs::path& flag) {
  return natively(keys + " is asked for", [flag] {
    std::ofstream(flag) << "press\n";
    return true;
  });
}

// The program's layer, with the page calls watched on their way to the core
// and the walk run on the main thread once the windows exist.
class AccessWalk final : public DesktopLayer {
 public:
  AccessWalk(GtkLayer& inner, fs::path output) : inner_(inner), output_(std::move(output)) {
    steps_ = walk();
  }

  Result<int> run_event_loop(const Context& context, std::function<Status()> on_ready,
                             std::function<void(PageCall)> on_page_call,
                             DeclaredBytesCheck check_bytes) override {
    auto ready = [this, forward = std::move(on_ready)] {
      Status status = forward();
      if (status) start_step();
      return status;
    };
    auto watched = [this, forward = std::move(on_page_call)](PageCall call) {
      if (call.window == kMainWindowLabel) main_calls_.insert(call.name);
      // The core's save runs on this thread: from here the window waits.
      if (call.name == "save_bookings" && !saving_flag_.empty()) std::ofstream(saving_flag_) << "saving\n";
      forward(std::move(call));
    };
    return inner_.run_event_loop(context, std::move(ready), std::move(watched), std::move(check_bytes));
  }

  DesktopWindow* window(std::string_view label) override { return inner_.window(label); }
  void run_on_main_thread(std::function<void()> task) override {
    inner_.run_on_main_thread(std::move(task));
  }
  Dialogs& dialogs() override { return inner_.dialogs(); }
  Opener& opener() override { return inner_.opener(); }
  const Clock& clock() const override { return inner_.clock(); }

  // The persist timing's steps, after the walk.
  void add_persist_timing(const std::string& document) {
    steps_.push_back(act("the benchmark document is saved and opened", store_document(document)));
    steps_.push_back(act("persist round trips are timed", kTimePersist));
  }

  // The save dialogs' steps, after the walk.
  void add_exports(const fs::path& folder) {
    const fs::path pass = folder / "customer-pass.png";
    const fs::path report = folder / "report.pdf";
    steps_.push_back(act("a customer pass is exported through the GTK save dialog",
                         export_tiny_pass()));
    steps_.push_back(natively("the pass is written where the owner chose",
                              [pass] { return holds_tiny_pass(pass); }));
    steps_.push_back(wait_for("the Reports page's Download PDF report is clicked", kDownloadReport, {}));
    steps_.push_back(wait_for("the page says the report was saved", kReportSaved, "report-saved"));
    steps_.push_back(natively("the report is a whole PDF file where the owner chose",
                              [report] { return holds_whole_pdf(report); }));
  }

  // The typed date's steps, after the walk.
  void add_typed_date(const fs::path& flag) {
    steps_.push_back(wait_for("the Appointments page's To date field has the focus", kFocusToDate, {}));
    steps_.push_back(natively("the keys are asked for", [flag] {
      std::ofstream(flag) << "type\n";
      return true;
    }));
    steps_.push_back(wait_for("a date changed in To key by key is taken when Tab leaves the field",
                              kTypedDateTaken, "typed-date"));
    steps_.push_back(act("the To date field has the focus again", kFocusToDateAgain));
    steps_.push_back(natively("the keys up to Enter are asked for", [flag] {
      std::ofstream(fs::path(flag) += "-enter") << "type\n";
      return true;
    }));
    steps_.push_back(wait_for("a date typed in To key by key is taken on Enter", kEnteredDateTaken, {}));
    steps_.push_back(act("after Enter the focus is still in the very To field the owner typed into",
                         kStillInTypedField));
    steps_.push_back(natively("the Tab is asked for", [flag] {
      std::ofstream(fs::path(flag) += "-tab") << "type\n";
      return true;
    }));
    steps_.push_back(wait_for("one Tab after Enter leaves the field for the next control", kTabbedAfterEnter,
                              "typed-date-enter-tab"));
  }

  // The held status's steps, after the walk.
  void add_held_status(const fs::path& flag) {
    steps_.push_back(act("a document with four Pending bookings on the coming days is saved and opened",
                         smoke::store_pending_bookings()));
    add_status_keys_asked(kHeldKeys, flag);
    steps_.push_back(wait_for("both ArrowUp presses arrived and the status's save is held",
                              smoke::both_keys_save_held(), {}));
    steps_.push_back(Step{"while its save is held the select keeps the focus, busy, showing Confirmed",
                          smoke::held_moment_holds(), false, {}, {}, "held-status"});
    steps_.push_back(act("the held save is let through", smoke::release_held_saves()));
    add_status_keys_judged(kHeldKeys, "only the first booking is Confirmed and its select still has the focus",
                           "held-status-saved");
  }

  // The filtered status's steps, after the walk.
  void add_filtered_status(const fs::path& flag) {
    steps_.push_back(act("a document of " + std::to_string(kFilteredBookings) +
                             " bookings from tomorrow on is saved and opened",
                         store_document(many_bookings())));
    add_status_keys_asked(kFilteredKeys, flag);
    add_status_keys_judged(kFilteredKeys,
                           "only the first Pending booking moved two statuses down and its select still has "
                           "the focus",
                           "filtered-status-saved");
  }

  void add_dialog_from_nowhere(const fs::path& flag) {
    steps_.push_back(wait_for("the guided tour is skipped", kTourSkipped, {}));
    steps_.push_back(act("the main page is loaded again", kLoadAgain));
    steps_.push_back(wait_for("a fresh start: the workspace opens with the focus on nothing",
                              fresh_workspace_shown(), {}));
    steps_.push_back(asked_for("Ctrl+Alt+N", flag));
    steps_.push_back(wait_for("Ctrl+Alt+N opened the new-appointment dialog", kNewAppointmentOpen, {}));
    steps_.push_back(asked_for("Escape", fs::path(flag) += "-escape"));
    steps_.push_back(wait_for("Escape closed it, and the page's heading has the focus", kClosedOnHeading,
                              "heading-after-escape"));
    steps_.push_back(asked_for("Tab", fs::path(flag) += "-tab"));
    steps_.push_back(wait_for("Tab lands on an element of the page, not on the window's frame",
                              kTabbedIntoThePage, {}));
  }

  bool passed() const { return failed_.empty() && next_ == steps_.size(); }

 private:
  std::vector<Step> walk() {
    const json sign_up = {{"ownerName", kOwnerName}, {"business", kBusiness}, {"category", "Nail salon"},
                          {"phone", "0771234567"}, {"email", kEmail}, {"password", kPassword},
                          {"confirm", kPassword}};
    const json sign_in = {{"email", kEmail}, {"password", kPassword}};
    auto main_shown = [this] {
      DesktopWindow* main = inner_.window(kMainWindowLabel);
      return main != nullptr && main->is_visible() == true;
    };
    // The owner enters from the splash as soon as it offers to.
    auto enter = [this] { evaluate(kSplashWindowLabel, kEnterFromSplash, [](const json&) {}); };
    return {
        natively("the main page's boot reached the core (auth_status)",
                 [this] { return main_calls_.contains("auth_status"); }),
        natively("the main window is shown after the splash", main_shown, enter),
        wait_for("the main window shows the sign-up screen", heading_shown("Create your workspace"),
                 "sign-up"),
        act("the sign-up form is filled and sent", submit_access_form(sign_up)),
        wait_for("the sign-up lands in the workspace showing the business", workspace_shown(),
                 "workspace-after-sign-up"),
        act("sign-out is clicked", kClickSignOut),
        wait_for("the sign-in screen shows", heading_shown("Welcome back."), "sign-in"),
        act("the sign-in form is filled and sent", submit_access_form(sign_in)),
        wait_for("the sign-in lands in the workspace showing the business", workspace_shown(),
                 "workspace-after-sign-in"),
        act("the quick status control wears its status's colour", kQuickStatusColours),
    };
  }

  // A status check's start: the first listed booking's select focused, the
  // bookings noted, and the keys asked for.
  void add_status_keys_asked(const StatusKeys& keys, const fs::path& flag) {
    steps_.push_back(wait_for("the first status select of the Appointments list (" + keys.filter +
                                  ") has the focus",
                              smoke::focus_first_status(keys), {}));
    steps_.push_back(act("the bookings are noted", smoke::note_bookings()));
    steps_.push_back(natively("the keys are asked for", [this, flag] {
      saving_flag_ = fs::path(flag) += "-saving";
      std::ofstream(flag) << "press\n";
      return true;
    }));
  }

  // A status check's end, once every key and save has answered.
  void add_status_keys_judged(const StatusKeys& keys, const std::string& what, const std::string& picture) {
    steps_.push_back(wait_for("both " + keys.key + " presses arrived and every save answered",
                              smoke::keys_answered(), {}));
    steps_.push_back(Step{what, smoke::only_first_changed(keys), false, {}, {}, picture});
  }

  void start_step() {
    if (next_ == steps_.size()) return close_windows();
    step_started_ = g_get_monotonic_time();
    poll();
  }

  void poll() {
    const Step& step = steps_[next_];
    if (step.ready) {
      if (step.ready()) return step_held();
      if (step.meanwhile) step.meanwhile();
      return poll_later("not yet");
    }
    evaluate(kMainWindowLabel, step.script, [this](const json& answer) {
      if (answer == json(true)) return step_held();
      if (answer.is_object() && answer.contains("figures")) return report_figures(answer);
      if (answer.is_object() && answer.contains("note")) {
        std::cout << "  " << answer["note"].get<std::string>() << '\n';
        return step_held();
      }
      if (!steps_[next_].repeat) return give_up(answer.dump());
      poll_later(answer.dump());
    });
  }

  void poll_later(std::string last) {
    if (g_get_monotonic_time() - step_started_ > kStepLimitMicroseconds) return give_up(last);
    g_timeout_add(kPollMilliseconds, [](gpointer self) {
      static_cast<AccessWalk*>(self)->poll();
      return G_SOURCE_REMOVE;
    }, this);
  }

  void step_held() {
    const Step& step = steps_[next_];
    std::cout << "ok: " << step.what << '\n';
    if (step.picture.empty()) return advance();
    keep_picture(step.picture, [this] { advance(); });
  }

  void report_figures(const json& answer) {
    std::cout << "persist in the program's engine: " << answer["figures"].dump() << '\n';
    std::ofstream(output_ / "engine-document.json", std::ios::binary) << answer["document"].dump();
    step_held();
  }

  void advance() {
    ++next_;
    start_step();
  }

  void give_up(const std::string& last) {
    failed_ = steps_[next_].what + " (the page answered " + last + ")";
    std::cout << "FAILED: " << failed_ << '\n';
    keep_picture("failure", [this] { close_windows(); });
  }

  // Runs `script` in the page of `label` as the body of an async function
  // (a bare expression is returned); `done` gets its value as JSON (a string
  // describing the error when it threw or the window is gone).
  void evaluate(std::string_view label, const std::string& script, std::function<void(const json&)> done) {
    WebKitWebView* view = web_view_of(inner_.window(label));
    if (view == nullptr) return done(json("no window " + std::string(label)));
    const std::string body = script.starts_with("return ") ? script : "return " + script + ";";
    run_page_script(view, body, std::move(done));
  }

  // Writes what the main window's web view shows to <output>/<name>.png.
  void keep_picture(const std::string& name, std::function<void()> then) {
    WebKitWebView* view = web_view_of(inner_.window(kMainWindowLabel));
    if (view == nullptr) return then();
    struct Pending {
      fs::path file;
      std::function<void()> then;
    };
    auto* request = new Pending{output_ / (name + ".png"), std::move(then)};
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (surface != nullptr) {
            if (cairo_surface_write_to_png(surface, pending->file.c_str()) == CAIRO_STATUS_SUCCESS) {
              std::cout << "picture: " << pending->file.string() << '\n';
            }
            cairo_surface_destroy(surface);
          } else if (error != nullptr) {
            std::cout << "no picture: " << error->message << '\n';
            g_error_free(error);
          }
          pending->then();
        },
        request);
  }

  void close_windows() {
    for (std::string_view label : {kSplashWindowLabel, kMainWindowLabel}) {
      if (DesktopWindow* open = inner_.window(label)) (void)open->close();
    }
  }

  GtkLayer& inner_;
  fs::path output_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  gint64 step_started_ = 0;
  std::set<std::string> main_calls_;
  // Written when a save reaches the core, once the keys were asked for.
  fs::path saving_flag_;
  std::string failed_;
};

Result<std::string> read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The walk's extra part, named by its flag ("" for none, "document" for a
// document file to time persist on), and its one argument.
struct Mode {
  std::string_view name;
  fs::path argument;
};

int run_walk(const fs::path& output, const Mode& mode) {
  std::error_code error;
  fs::create_directories(output, error);
  Result<std::unique_ptr<GtkLayer>> layer = GtkLayer::create();
  if (!layer) {
    std::cout << "FAILED: the layer did not start: " << layer.error().text() << '\n';
    return 1;
  }
  AccessWalk walk(**layer, output);
  if (mode.name == "document") {
    Result<std::string> text = read_text(mode.argument);
    if (!text) {
      std::cout << "FAILED: " << text.error().text() << '\n';
      return 1;
    }
    walk.add_persist_timing(*text);
  }
  if (mode.name == "--export") walk.add_exports(mode.argument);
  if (mode.name == "--typed-date") walk.add_typed_date(mode.argument);
  if (mode.name == "--held-status") walk.add_held_status(mode.argument);
  if (mode.name == "--filtered-status") walk.add_filtered_status(mode.argument);
  if (mode.name == "--dialog-from-nowhere") walk.add_dialog_from_nowhere(mode.argument);
  const int status = run_core(walk);
  if (status != 0) std::cout << "FAILED: the program ended with " << status << '\n';
  return status == 0 && walk.passed() ? 0 : 1;
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  constexpr std::array<std::string_view, 5> kFlags = {"--export", "--typed-date", "--held-status",
                                                      "--filtered-status", "--dialog-from-nowhere"};
  const bool flagged = argc == 4 && std::ranges::find(kFlags, std::string_view(argv[2])) != kFlags.end();
  if (argc != 2 && argc != 3 && !flagged) {
    std::cerr << "usage: orvane-access-check <output folder> [<document.json> | --export <folder> | "
                 "--typed-date <flag file> | --held-status <flag file> | --filtered-status <flag file> | "
                 "--dialog-from-nowhere <flag file>]\n";
    return 2;
  }
  orvane::Mode mode;
  if (argc == 3) mode = {"document", argv[2]};
  if (flagged) mode = {argv[2], argv[3]};
  return orvane::run_walk(argv[1], mode);
}
