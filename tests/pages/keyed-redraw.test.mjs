// A redraw never moves the owner off the record they chose. A list shows the
// page that holds the row in use; a control keeps the focus while its save
// runs (busy, not disabled) and its keys reach no other row; a form saved
// while the owner typed on becomes the saved record's form, so a second save
// updates it; what was typed meanwhile stays; a control drawn again shows
// what is in force; and where the control in use is gone, the same control
// of the next row shown (else the previous one, else the heading) takes the
// focus, never the body, never another record's control. All with real keys,
// saves held back with support/saves.mjs.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { countSent, sentCommand } from './support/browser.mjs';
import { BookingDocument, FIXED_NOW, FIXED_TODAY } from './support/documents.mjs';
import { instantOf, useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { commandHeld, holdCommand, holdSaves, releaseCommand, releaseSaves, saveHeld } from './support/saves.mjs';
import { openBackups, openSettingsSection } from './support/settings-page.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const browser = useBrowser();

const CLIENTS = [['Nimali Silva', '0771234567'], ['Kasun Perera', '0770000003'], ['Ruvini Fernando', '0770000004']];

// `count` bookings, one a day from tomorrow at 10:00, a1 first: the lists
// show them in id order. `status(index)` gives each one's status.
function bookings(count, status = () => 'Confirmed') {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 });
  for (const [name, phone] of CLIENTS) document.client({ name, phone });
  for (let index = 0; index < count; index += 1) {
    document.appointment({
      client: CLIENTS[index % CLIENTS.length][0], service: 'Haircut', inDays: index + 1, time: '10:00',
      status: status(index),
    });
  }
  return document;
}

const ids = (from, to) => Array.from({ length: to - from + 1 }, (_, index) => `a${from + index}`);

async function typeKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// Where the focus is: 'the body', a booking's id for its status control,
// else the focused element's opening tag.
function focusPlace(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'the body';
    if (active.matches('select[data-booking-status]')) return active.dataset.bookingStatus;
    return active.outerHTML.slice(0, 100);
  });
}

// The page a paged list in `scope` shows, and the booking ids of its rows
// in sight.
function listShown(page, scope) {
  return page.evaluate((within) => {
    const root = document.querySelector(within);
    return {
      page: root?.querySelector('[data-paging-role="number"][aria-current="page"]')?.textContent ?? 'no paging',
      rows: [...(root?.querySelectorAll('select[data-booking-status]') ?? [])]
        .filter((select) => select.checkVisibility())
        .map((select) => select.dataset.bookingStatus),
    };
  }, scope);
}

// The status of every booking, by id, as the page holds them.
const statuses = (page) => page.evaluate(() => Object.fromEntries(db.appointments.map((booking) => [booking.id, booking.status])));

// Pages on with the keyboard: Enter on the focused Next button of the paging
// bar in `scope`, `times` times.
async function pageOn(page, scope, times) {
  await page.focus(`${scope} [data-paging-role="next"]`);
  for (let press = 0; press < times; press += 1) await page.keyboard.press('Enter');
  await page.waitForFunction(([within, shown]) => document.querySelector(within)
    ?.querySelector('[data-paging-role="number"][aria-current="page"]')?.textContent === shown, [scope, String(times + 1)]);
}

const LIST = '#content .appointment-list';

// The check the minute timer runs, run once to its end.
async function timedCheck(page) {
  const runs = await countSent(page, 'backup_run');
  await page.evaluate(() => checkAutomaticBackups());
  await sentCommand(page, 'backup_run', { count: runs + 1 });
}

// Backup copies made before the workspace opens, a minute apart and all
// before the fixed moment, so the list orders them as made.
async function makeBackupCopies(host, count) {
  for (let copy = 0; copy < count; copy += 1) {
    await host.setClock({ now: `${FIXED_TODAY}T08:${String(59 - count + copy).padStart(2, '0')}:00` });
    const made = await host.invoke('main', 'backup_run', { force: true });
    assert.equal(made.ok, true, made.error);
  }
  await host.setClock({ now: FIXED_NOW });
}

describe('a paged list redrawn while the owner is in one of its rows', () => {
  browser.test('a status saved on page 3 leaves the list on page 3, the focus on that booking, and the next key for it',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Appointments"]');
      await pageOn(page, LIST, 2);
      await holdSaves(page);
      await page.focus('select[data-booking-status="a23"]');
      await page.keyboard.press('ArrowDown');
      await saveHeld(page);
      await releaseSaves(page);
      await waitForAlert(page, 'Appointment status updated');
      assert.deepEqual({ ...await listShown(page, LIST), focus: await focusPlace(page) },
        { page: '3', rows: ids(21, 25), focus: 'a23' }, 'once the save answered');
      await photograph(page, screenshot, 'status-saved-on-page-3');

      const saves = await countSent(page, 'save_bookings');
      await page.keyboard.press('ArrowDown');
      await sentCommand(page, 'save_bookings', { count: saves + 1 });
      const expected = Object.fromEntries(ids(1, 25).map((id) => [id, 'Confirmed']));
      expected.a23 = 'Completed';
      assert.deepEqual(await statuses(page), expected, 'the second key changed a23 and no other booking');
      assert.deepEqual(problems, []);
    }, { document: bookings(25).build() });

  // [which row of page 2 is confirmed, the booking that then has the focus,
  // the rows page 2 then shows].
  const CONFIRMED = [
    ['its first row', 'a11', 'a12', ids(12, 14)],
    ['its last row', 'a14', 'a13', ids(11, 13)],
  ];
  for (const [which, id, next, rows] of CONFIRMED) {
    browser.test(`a booking confirmed on page 2 of the Pending list (${which}) leaves the list on page 2, the focus on a row there`,
      async ({ openWindow }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await page.click('#nav [data-page="Appointments"]');
        await page.selectOption('#status-filter', 'Pending');
        await pageOn(page, LIST, 1);
        await page.focus(`select[data-booking-status="${id}"]`);
        // Pending → Confirmed, the option above it.
        await page.keyboard.press('ArrowUp');
        await waitForAlert(page, 'Appointment status updated');
        assert.equal(await page.evaluate((confirmed) =>
          db.appointments.find((booking) => booking.id === confirmed).status, id), 'Confirmed');
        assert.deepEqual({ ...await listShown(page, LIST), focus: await focusPlace(page) },
          { page: '2', rows, focus: next });
        assert.deepEqual(problems, []);
      }, { document: bookings(14, () => 'Pending').build() });
  }

  browser.test('the backup list redrawn by its timed check stays on page 2, the focus on row 11\'s "Restore copy"',
    async ({ host, openWindow }) => {
      await makeBackupCopies(host, 12);
      const { page, problems } = await openBackups(openWindow, 'tbody tr:first-child [data-restore-backup]');
      const scope = '#automatic-backup-status';
      await pageOn(page, scope, 1);
      const id = await page.evaluate(() => automaticBackupState.files[10].id);
      const restore = `[data-restore-backup="${id}"]`;
      await page.focus(restore);
      await timedCheck(page);
      assert.deepEqual(await page.evaluate(([within, wanted]) => ({
        page: document.querySelector(within).querySelector('[data-paging-role="number"][aria-current="page"]')?.textContent,
        focus: document.activeElement?.matches(wanted) ?? false,
        inSight: document.querySelector(wanted)?.checkVisibility() ?? false,
      }), [scope, restore]), { page: '2', focus: true, inSight: true });
      assert.deepEqual(problems, []);
    }, { document: bookings(2).build() });
});

describe('a status control while its save runs', () => {
  browser.test('keeps the focus, is busy, and takes no second key for its booking or another', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.click('#nav [data-page="Appointments"]');
    const before = await statuses(page);
    await holdSaves(page);
    await page.focus('select[data-booking-status="a2"]');
    await page.keyboard.press('ArrowDown');
    await saveHeld(page);
    await page.keyboard.press('ArrowDown');
    const during = await page.evaluate(() => ({
      busy: document.querySelector('select[data-booking-status="a2"]')?.getAttribute('aria-busy') ?? null,
      saves: window.heldCommands.save.length,
    }));
    assert.deepEqual({ ...during, focus: await focusPlace(page), statuses: await statuses(page) },
      { busy: 'true', saves: 1, focus: 'a2', statuses: before }, 'while the save is held');

    await releaseSaves(page);
    await waitForAlert(page, 'Appointment status updated');
    const stored = Object.fromEntries((await storedDocument(host)).appointments.map((booking) => [booking.id, booking.status]));
    assert.deepEqual({ stored, saves: await countSent(page, 'save_bookings') },
      { stored: { ...before, a2: 'Pending' }, saves: 1 });
    assert.deepEqual(problems, []);
  }, { document: bookings(3).build() });
});

// [what, page, the form, its name field, typed before Enter, typed while
// that save runs, the document's list of such records, the alert of the
// first save, the form's heading for a saved record].
const CREATED = [
  ['an employee', 'Employees', 'team-form', '#team-form [name="name"]', 'Nuwan', ' Perera', 'staff',
    'Employee registered', 'Edit employee'],
  ['a service', 'Services', 'service-form', '#service-name', 'Head', ' massage', 'services',
    'Service registered', 'Edit service'],
  ['a role', 'Employees', 'role-form', '#role-form [name="role"]', 'Senior', ' stylist', 'roles',
    'Role added', 'Edit role'],
];

// The names in a document's list `kind` (roles are names themselves).
const namesIn = (document, kind) => document[kind].map((record) => (typeof record === 'string' ? record : record.name));

describe('a catalogue form saved while the owner types on', () => {
  for (const [what, pageName, formId, field, first, more, kind, added, editing] of CREATED) {
    browser.test(`becomes the saved record's form, and Enter again updates ${what}, never adds another`,
      async ({ host, openWindow, screenshot }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await page.click(`#nav [data-page="${pageName}"]`);
        await page.focus(`[data-open-catalog="${formId}"]`);
        await page.keyboard.press('Enter');
        await page.waitForFunction((wanted) => catalogDialog.open && document.activeElement?.matches(wanted), field);
        await holdSaves(page);
        await page.keyboard.type(first);
        await page.keyboard.press('Enter');
        await saveHeld(page);
        await page.keyboard.type(more);
        await releaseSaves(page);
        await waitForAlert(page, added);
        assert.deepEqual(namesIn(await storedDocument(host), kind).filter((name) => name.startsWith(first)), [first]);
        const shown = await page.evaluate(([id, wanted]) => ({
          open: catalogDialog.open,
          heading: document.getElementById(id)?.querySelector('h2')?.textContent,
          value: document.querySelector(wanted)?.value,
          focused: document.activeElement?.matches(wanted) ?? false,
        }), [formId, field]);
        assert.deepEqual(shown, { open: true, heading: editing, value: first + more, focused: true },
          `${what}: once the first save answered`);
        if (formId === 'team-form') await photograph(page, screenshot, 'employee-form-after-its-save');

        // Nothing changes while this save runs: the dialog closes with it.
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !catalogDialog.open);
        const stored = namesIn(await storedDocument(host), kind);
        assert.deepEqual([first + more, first].map((name) => stored.filter((one) => one === name).length), [1, 0],
          `${what}: stored ${JSON.stringify(stored)}`);
        assert.deepEqual(problems, []);
      }, { document: bookings(1).build() });
  }
});

// [what, how the dialog is opened, whether it is open, the keys of the change
// saved, the keys typed while it saves, what the dialog then shows, the alert
// of the first save, the keys of the second save, what the page holds after
// the first save and after the second]. Read in the page.
const EDITORS = [
  {
    what: 'the availability editor',
    async open(page) {
      await page.click('#nav [data-page="Employees"]');
      await page.focus('[data-employee-availability="s2"]');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => availabilityDialog.open);
      await page.focus('#availability-buffer');
    },
    isOpen: () => availabilityDialog.open,
    change: ['Control+A', ...'10', 'Enter'],
    meanwhile: ['Control+A', ...'15'],
    shown: () => document.querySelector('#availability-buffer')?.value,
    shows: '15',
    saved: 'Employee availability saved',
    again: ['Enter'],
    stored: () => db.staff.find((employee) => employee.id === 's2').availability?.bufferMinutes,
    storedFirst: 10,
    storedAgain: 15,
  },
  {
    what: 'the appointment editor',
    async open(page) {
      await page.click('#nav [data-page="Appointments"]');
      await page.focus('[data-edit="a1"]');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#modal[open]');
      // Enter in a customer field goes on to the schedule.
      await page.focus('#appointment-client');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-step="2"]:not([hidden])');
      await page.focus('#appointment-deposit');
    },
    isOpen: () => document.querySelector('#modal').open,
    change: ['Control+A', ...'500', 'Enter'],
    // Deposit, then two Tabs (past the status) to the notes.
    meanwhile: ['Control+A', ...'750', 'Tab', 'Tab', ...'Bring the chart'],
    shown: () => [document.querySelector('#appointment-deposit').value, document.querySelector('#appointment-notes').value],
    shows: ['750', 'Bring the chart'],
    saved: 'Appointment saved',
    again: ['Shift+Tab', 'Shift+Tab', 'Enter'],
    stored: () => {
      const booking = db.appointments.find((candidate) => candidate.id === 'a1');
      return [booking.deposit, booking.notes ?? ''];
    },
    storedFirst: [500, ''],
    storedAgain: [750, 'Bring the chart'],
  },
];

describe('an editor saved while the owner goes on typing', () => {
  for (const { what, open, isOpen, change, meanwhile, shown, shows, saved, again, stored, storedFirst, storedAgain } of EDITORS) {
    browser.test(`${what} stays open with what was typed meanwhile, unsaved, and saves it next`, async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await open(page);
      const saves = await countSent(page, 'save_bookings');
      await holdSaves(page);
      await typeKeys(page, change);
      await saveHeld(page);
      await typeKeys(page, meanwhile);
      await releaseSaves(page);
      await waitForAlert(page, saved);
      assert.deepEqual({ open: await page.evaluate(isOpen), shown: await page.evaluate(shown), stored: await page.evaluate(stored) },
        { open: true, shown: shows, stored: storedFirst }, `${what}: once the first save answered`);

      await typeKeys(page, again);
      await sentCommand(page, 'save_bookings', { count: saves + 2 });
      assert.deepEqual({ open: await page.evaluate(isOpen), stored: await page.evaluate(stored) },
        { open: false, stored: storedAgain }, `${what}: the second save`);
      assert.deepEqual(problems, []);
    }, { document: bookings(2).build() });
  }
});

// [what, the control, the keys that put a filter in force, what the control
// shows once the Appointments shortcut has lifted every filter].
const FILTERS = [
  ['the search', '#search', [...'Kasun'], ''],
  ['the status filter', '#status-filter', ['ArrowDown'], 'All statuses'],
  ['the From date', '#appointment-date-from', [...'06152025', 'Enter'], ''],
];

describe('the Appointments shortcut pressed inside a filter', () => {
  for (const [what, control, keys, lifted] of FILTERS) {
    browser.test(`lists every booking, and ${what} shows no filter, also two Tabs later`, async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Appointments"]');
      const all = await page.evaluate(() => db.appointments.length);
      const count = () => page.evaluate(() => document.querySelector('#content .appointment-count')?.textContent);
      await page.focus(control);
      await typeKeys(page, keys);
      await page.waitForFunction((total) => !document.querySelector('#content .appointment-count')
        ?.textContent.startsWith(`${total} of`), all);
      await page.keyboard.press('Control+Alt+2');
      await page.waitForFunction((total) => document.querySelector('#content .appointment-count')
        ?.textContent.startsWith(`${total} of`), all);
      const afterShortcut = { value: await page.inputValue(control), count: await count() };
      await typeKeys(page, ['Tab', 'Tab']);
      const afterTabs = { value: await page.inputValue(control), count: await count() };
      const shows = { value: lifted, count: `${all} of ${all} appointments` };
      assert.deepEqual({ afterShortcut, afterTabs }, { afterShortcut: shows, afterTabs: shows });
      assert.deepEqual(problems, []);
    }, { document: bookings(6, (index) => (index % 2 ? 'Pending' : 'Confirmed')).build() });
  }
});

describe('the backup preferences saved while the owner changes them', () => {
  browser.test('keep every later change through the sidebar\'s Settings button', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await sentCommand(page, 'backup_run');
    await openSettingsSection(page, 'data');
    await page.locator('#automatic-backup-status .backup-health').waitFor();
    const keep = '#automatic-backup-form [name="keep"]';
    const frequency = '#automatic-backup-form [name="intervalHours"]';
    await holdCommand(page, 'backupConfigure');
    await page.focus(keep);
    await page.keyboard.press('Control+A');
    await page.keyboard.type('12');
    await page.keyboard.press('Enter');
    await commandHeld(page, 'backupConfigure');
    await typeKeys(page, ['Backspace', '4']);
    await releaseCommand(page, 'backupConfigure');
    await waitForAlert(page, 'Automatic backup preferences saved');
    // Every 24 hours → every 12 hours, the option above it.
    await page.focus(frequency);
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.inputValue(frequency), '12');
    await page.click('#nav [data-page="Settings"]');
    assert.deepEqual({ frequency: await page.inputValue(frequency), keep: await page.inputValue(keep),
      saved: await page.evaluate(() => automaticBackupState.settings.keep) },
    { frequency: '12', keep: '14', saved: 12 });
    assert.deepEqual(problems, []);
  }, { document: bookings(1).build() });
});

// Today's booking at 09:30 is in the notification bar until 09:30 has passed.
function dueSoon() {
  return bookings(2, () => 'Pending')
    .appointment({ client: 'Kasun Perera', service: 'Haircut', inDays: 0, time: '09:30' })
    .build();
}

// [what, the document, how the owner gets there and acts with the keys].
const LANDINGS = [
  ['the notification bar redrawn by its minute check without the focused "View booking ↗"', dueSoon(),
    async ({ page, host }) => {
      await page.focus('#notification-bar > summary');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('#notification-bar').open);
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'View booking ↗');
      await page.clock.setFixedTime(instantOf(`${FIXED_TODAY}T09:31:00`, host.timeZone));
      await timedCheck(page);
      assert.equal(await page.evaluate(() => document.querySelector('#notice-list [data-edit]')), null, 'gone');
    }],
  ['an alert\'s × pressed with Enter', bookings(2).build(),
    async ({ page }) => {
      await page.click('#nav [data-page="Appointments"]');
      await page.focus('select[data-booking-status="a1"]');
      await page.keyboard.press('ArrowDown');
      // The alert leaves by itself after a while unless the focus is in it.
      await page.waitForFunction(() => {
        const close = document.querySelector('#toast .app-alert-close[aria-label="Dismiss notification"]');
        close?.focus();
        return close !== null && document.activeElement === close;
      });
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('#toast .app-alert'));
    }],
  ['a restore confirmed with the keyboard', bookings(2).build(),
    async ({ page }) => {
      await page.click('#settings-shortcut');
      await page.evaluate(() => selectSettingsSection('data'));
      await page.locator('#automatic-backup-status [data-restore-backup]').waitFor();
      await page.focus('#automatic-backup-status [data-restore-backup]');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#restore-backup-dialog[open]');
      await page.focus('#confirm-backup-restore');
      await page.keyboard.press('Space');
      // Past "Keep current data" to "Restore backup".
      await typeKeys(page, ['Tab', 'Tab', 'Enter']);
      await waitForAlert(page, 'Backup restored. Your previous workspace was backed up first.');
    }],
];

describe('where the keyboard lands when its control goes', () => {
  for (const [what, booked, act] of LANDINGS) {
    browser.test(`${what}: a control or heading in sight, never the body`, async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await sentCommand(page, 'backup_run');
      await act({ page, host });
      assert.deepEqual(await page.evaluate(() => {
        const active = document.activeElement;
        return { body: !active || active === document.body, inSight: active?.checkVisibility() ?? false };
      }), { body: false, inSight: true }, `${what}: on ${await focusPlace(page)}`);
      assert.deepEqual(problems, []);
    }, { document: booked });
  }
});

// Today's booking at 10:00 is up next and in today's table; another one today
// is the one whose status changes.
function upNext() {
  return bookings(0)
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 0, time: '10:00' })
    .appointment({ client: 'Kasun Perera', service: 'Haircut', inDays: 0, time: '15:00' })
    .build();
}

const UP_NEXT_VIEW = '#content .up-next [data-edit="a1"]';

// A status change elsewhere, held until the focus is where the case puts it.
async function holdAStatusChange(page) {
  await holdSaves(page);
  await page.focus('#content select[data-booking-status="a2"]');
  await page.keyboard.press('ArrowDown');
  await saveHeld(page);
}

async function letTheStatusLand(page) {
  await releaseSaves(page);
  await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a2').status === 'Pending');
}

const onUpNextView = (page) => page.evaluate((wanted) => ({
  control: document.activeElement?.matches(wanted) ?? false,
  text: document.activeElement?.textContent,
}), UP_NEXT_VIEW);

describe('a control of the Overview drawn again', () => {
  browser.test('Up next\'s "View appointment ↗" stays that control, not today\'s "Edit ↗" of the same booking',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await holdAStatusChange(page);
      await page.focus(UP_NEXT_VIEW);
      await letTheStatusLand(page);
      assert.deepEqual(await onUpNextView(page), { control: true, text: 'View appointment ↗' });
      assert.deepEqual(problems, []);
    }, { document: upNext() });

  browser.test('Escape from the appointment editor opened there gives the focus back to that opener', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await holdAStatusChange(page);
    await page.focus(UP_NEXT_VIEW);
    await page.keyboard.press('Enter');
    await page.waitForSelector('#modal[open]');
    await letTheStatusLand(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#modal:not([open])', { state: 'attached' });
    assert.deepEqual(await onUpNextView(page), { control: true, text: 'View appointment ↗' });
    assert.deepEqual(problems, []);
  }, { document: upNext() });
});

// Years the report cannot be drawn for, and the key that takes each: the page
// says so, the field keeps what the owner typed, and Enter leaves the focus
// in the field where Tab moves it on.
const BAD_YEARS = [['1899', 'Enter'], ['0', 'Tab'], ['20245', 'Enter']];

describe('a yearly report for a year before 1900 or past 9999', () => {
  for (const [typed, key] of BAD_YEARS) {
    browser.test(`${typed} then ${key} shows the failure text in place of the report, the field keeping ${typed}`,
      async ({ openWindow }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await page.click('#nav [data-page="Reports"]');
        await page.selectOption('#report-period', 'year');
        await page.focus('#report-year');
        await page.keyboard.press('Control+A');
        await page.keyboard.type(typed);
        await page.keyboard.press(key);
        assert.deepEqual(await page.evaluate(() => ({
          failure: document.querySelector('#content .report-failure')?.textContent.trim() ?? null,
          figures: Boolean(document.querySelector('#content .report-figures')),
          field: document.querySelector('#report-year')?.value,
          inField: document.activeElement?.id === 'report-year',
          body: document.activeElement === document.body,
        })), {
          failure: 'Choose a valid month or year from 1900 onwards.', figures: false, field: typed,
          inField: key === 'Enter', body: false,
        });
        assert.deepEqual(problems, []);
      }, { document: bookings(2).build() });
  }
});
