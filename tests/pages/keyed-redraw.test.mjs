// A redraw never moves the owner off the record they chose. A list shows the
// page that holds the row in use; a control keeps the focus while its save
// runs (busy, not disabled) and its keys reach no other row; a control used
// from the keyboard is the very same element once the page is drawn again, so
// its next key acts again, and a closed dialog gives the focus back to its
// opener, also one drawn again while the dialog was open. A form saved while
// the owner typed on becomes the saved record's form, so a second save
// updates it; what was typed meanwhile stays, unsaved, caret and all, also
// through the sidebar button of the page shown; a date half typed stays half
// typed, and after Enter takes a date the caret is still in its part. A
// control drawn again shows what is in force; and where the control in use is
// gone, a control nearby, the list or the heading takes the focus, never the
// body, never another record's control. All with real keys, saves held back
// with support/saves.mjs.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { countSent, PATIENCE_MS, sentCommand } from './support/browser.mjs';
import { BookingDocument, dayFrom, FIXED_NOW, FIXED_TODAY } from './support/documents.mjs';
import { instantOf, useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { focusAfresh, inUse, typeKeys } from './support/keys.mjs';
import { commandHeld, holdAQuickStatusChange, holdCommand, holdSaves, releaseCommand, releaseSaves, saveHeld }
  from './support/saves.mjs';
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

// `pending` Pending bookings and a Confirmed one after them.
const pendingFirst = (pending) => bookings(pending + 1, (index) => (index < pending ? 'Pending' : 'Confirmed')).build();

const ids = (from, to) => Array.from({ length: to - from + 1 }, (_, index) => `a${from + index}`);

const LIST_OR_HEADING = 'the list or its heading';

// Where the focus is: 'the body', a booking's id for its status control,
// LIST_OR_HEADING, else the focused element's opening tag.
function focusPlace(page) {
  return page.evaluate((listOrHeading) => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'the body';
    if (active.matches('select[data-booking-status]')) return active.dataset.bookingStatus;
    if (active.matches('#content :is(h1, h2)') || active.closest('#content .appointment-list')) return listOrHeading;
    return active.outerHTML.slice(0, 100);
  }, LIST_OR_HEADING);
}

// The field's value, whether it has the focus, where its caret is ('none'
// for a field that keeps none, as a number field), and whether its form
// counts as changed and not saved.
function typingState(page, selector) {
  return page.evaluate((wanted) => {
    const field = document.querySelector(wanted);
    const end = field.value.length;
    let caret = 'elsewhere';
    if (field.selectionStart === null) caret = 'none';
    else if (field.selectionStart === end && field.selectionEnd === end) caret = 'at the end';
    return { value: field.value, focused: document.activeElement === field, caret, unsaved: formHasEdits(field.form) };
  }, selector);
}

// The page a paged list in `scope` shows ('no paging' without a paging
// bar), and the booking ids of its rows in sight.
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

describe('a list redrawn while the owner is in one of its rows', () => {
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

  // [where the owner's row is, how many bookings are Pending, the page of the
  // Pending list they are on, the booking whose status they change]. Two
  // ArrowDowns take it from Pending to Completed, then to Cancelled: the row
  // stays in place while the owner is on it, so the second key changes that
  // booking again and no other; it leaves at the first redraw after the owner
  // moved on.
  const CHANGED_OUT_OF_THE_FILTER = [
    ['on page 2, its first row,', 14, 2, 'a11'],
    ['on page 2, its last row,', 14, 2, 'a14'],
    ['on page 1, its first row,', 3, 1, 'a1'],
    ['on page 1, its last row,', 3, 1, 'a3'],
  ];
  for (const [where, pending, onPage, id] of CHANGED_OUT_OF_THE_FILTER) {
    browser.test(`the Pending list's row ${where} changed twice by keys, stays while the owner is on it, and only its booking changes`,
      async ({ openWindow, screenshot }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await page.click('#nav [data-page="Appointments"]');
        await page.selectOption('#status-filter', 'Pending');
        if (onPage > 1) await pageOn(page, LIST, onPage - 1);
        const before = await listShown(page, LIST);
        await page.focus(`select[data-booking-status="${id}"]`);
        const expected = await statuses(page);
        for (const status of ['Completed', 'Cancelled']) {
          const saves = await countSent(page, 'save_bookings');
          await page.keyboard.press('ArrowDown');
          await sentCommand(page, 'save_bookings', { count: saves + 1 });
          await page.waitForFunction((changed) => document.querySelector(`select[data-booking-status="${changed}"]`)
            ?.getAttribute('aria-busy') === null, id);
          expected[id] = status;
          assert.deepEqual({ ...await listShown(page, LIST), focus: await focusPlace(page), statuses: await statuses(page) },
            { ...before, focus: id, statuses: expected }, `${id} now ${status}`);
        }
        await photograph(page, screenshot, `pending-row-kept-${id}`);
        assert.equal(await page.locator(`select[data-booking-status="${id}"]`).inputValue(), 'Cancelled');

        await page.focus('#search');
        await page.evaluate(() => render());
        assert.equal((await listShown(page, LIST)).rows.includes(id), false, 'gone once the owner moved on');
        assert.equal(await inUse(page, '#search'), true);
        assert.deepEqual(problems, []);
      }, { document: pendingFirst(pending) });
  }

  browser.test('the backup list redrawn by its timed check stays on page 2, row 11\'s "Restore copy" the same focused button',
    async ({ host, openWindow, screenshot }) => {
      await makeBackupCopies(host, 12);
      const { page, problems } = await openBackups(openWindow, 'tbody tr:first-child [data-restore-backup]');
      const scope = '#automatic-backup-status';
      await pageOn(page, scope, 1);
      const id = await page.evaluate(() => automaticBackupState.files[10].id);
      const restore = `[data-restore-backup="${id}"]`;
      await page.focus(restore);
      await page.evaluate(() => { document.activeElement.markedByTheTest = true; });
      await timedCheck(page);
      assert.deepEqual(await page.evaluate(([within, wanted]) => ({
        page: document.querySelector(within).querySelector('[data-paging-role="number"][aria-current="page"]')?.textContent,
        focus: document.activeElement?.matches(wanted) ?? false,
        same: document.activeElement?.markedByTheTest === true,
        inSight: document.querySelector(wanted)?.checkVisibility() ?? false,
      }), [scope, restore]), { page: '2', focus: true, same: true, inSight: true }, `on ${await focusPlace(page)}`);
      await photograph(page, screenshot, 'restore-copy-kept');
      assert.deepEqual(problems, []);
    }, { document: bookings(2).build() });

  // [the list, the copies made before the workspace opens (the check of the
  // load makes one more), the copy whose dialog is open, pages on to it].
  const RESTORE_DIALOGS = [
    ['the one copy', 0, 0, 0],
    ['row 11 of 13, on page 2', 12, 10, 1],
  ];
  for (const [which, made, index, pagesOn] of RESTORE_DIALOGS) {
    browser.test(`${which}: a "Restore copy" whose dialog was open through the timed check has the focus back when Escape closes it`,
      async ({ host, openWindow }) => {
        await makeBackupCopies(host, made);
        const { page, problems } = await openBackups(openWindow, 'tbody tr:first-child [data-restore-backup]');
        const scope = '#automatic-backup-status';
        if (pagesOn) await pageOn(page, scope, pagesOn);
        const restore = `[data-restore-backup="${await page.evaluate((at) => automaticBackupState.files[at].id, index)}"]`;
        await page.focus(restore);
        await page.keyboard.press('Enter');
        await page.waitForSelector('#restore-backup-dialog[open]');
        await timedCheck(page);
        await page.keyboard.press('Escape');
        await page.waitForSelector('#restore-backup-dialog:not([open])', { state: 'attached' });
        assert.deepEqual({ focus: await inUse(page, restore), page: await page.evaluate((within) =>
          document.querySelector(within).querySelector('[data-paging-role="number"][aria-current="page"]')
            ?.textContent ?? 'no paging', scope) },
        { focus: true, page: pagesOn ? String(pagesOn + 1) : 'no paging' }, `on ${await focusPlace(page)}`);
        assert.deepEqual(problems, []);
      }, { document: bookings(2).build() });
  }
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
    // Another redraw before the save answers shows the status being saved.
    await page.evaluate(() => render());
    assert.deepEqual(await page.evaluate(() => {
      const select = document.querySelector('select[data-booking-status="a2"]');
      return { shown: select.value, busy: select.getAttribute('aria-busy'), focused: document.activeElement === select };
    }), { shown: 'Pending', busy: 'true', focused: true }, 'drawn again while the save is held');

    await releaseSaves(page);
    await waitForAlert(page, 'Appointment status updated');
    const stored = Object.fromEntries((await storedDocument(host)).appointments.map((booking) => [booking.id, booking.status]));
    assert.deepEqual({ stored, saves: await countSent(page, 'save_bookings') },
      { stored: { ...before, a2: 'Pending' }, saves: 1 });
    assert.deepEqual(problems, []);
  }, { document: bookings(3).build() });
});

// The morph itself, on a small piece of page drawn into the content.
describe('the keyed morph', () => {
  browser.test('keeps a typed value whose field it lifts out for a moment past a long list', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.evaluate(() => {
      const items = Array.from({ length: 60 }, (_, index) => html`<li data-key="probe:${index}">${index}</li>`);
      putMarkup(document.querySelector('#content'),
        html`<div class="probe-box"><input id="probe-field" value=""></div><ul id="probe-list">${items}</ul><button id="probe-away">Away</button>`);
    });
    await page.focus('#probe-field');
    await page.keyboard.type('typed by the owner');
    await page.keyboard.press('Tab');
    // The list first, the field in a new box after it: the morph takes the
    // field's old box away before it meets the field again.
    await page.evaluate(() => {
      const items = Array.from({ length: 60 }, (_, index) => html`<li data-key="probe:${index}">${index}</li>`);
      putMarkup(document.querySelector('#content'),
        html`<ul id="probe-list">${items}</ul><p class="probe-box"><input id="probe-field" value=""></p><button id="probe-away">Away</button>`);
    });
    assert.deepEqual(await page.evaluate(() => {
      const field = document.querySelector('#probe-field');
      return { value: field.value, marked: valueTyped(field), inBox: field.parentElement.localName };
    }), { value: 'typed by the owner', marked: true, inBox: 'p' });
    assert.deepEqual(problems, []);
  }, { document: bookings(1).build() });

  browser.test('moves a half-typed date with the owner still in it, the date not settled', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.click('#nav [data-page="Appointments"]');
    // Two keyed neighbours before the field, which the redraw puts after it:
    // the morph moves the field itself.
    await page.evaluate(() => document.querySelector('#appointment-date-from')
      .before(Object.assign(document.createElement('span'), { id: 'probe-a' }),
        Object.assign(document.createElement('span'), { id: 'probe-b' })));
    await page.focus('#appointment-date-from');
    await page.keyboard.type('12');
    await page.evaluate(() => {
      const label = document.querySelector('#appointment-date-from').parentElement;
      putMarkup(label, html`<input id="appointment-date-from" type="date" value=""><span id="probe-a"></span><span id="probe-b"></span>`);
    });
    // Settled, the half date would have gone back to the empty date in force.
    await page.evaluate(() => new Promise((resolve) => { setTimeout(resolve, 50); }));
    assert.deepEqual(await page.evaluate(() => {
      const field = document.querySelector('#appointment-date-from');
      return { halfTyped: field.validity.badInput, keyed: keyedIn(field), focused: document.activeElement === field };
    }), { halfTyped: true, keyed: true, focused: true });
    assert.deepEqual(problems, []);
  }, { document: bookings(1).build() });

  browser.test('forgets what was typed when the owner signs out', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openSettingsSection(page, 'business');
    await page.focus('#shop-form [name="business"]');
    await page.keyboard.type(' and Spa');
    const field = await page.$('#shop-form [name="business"]');
    assert.equal(await field.evaluate((element) => valueTyped(element)), true, 'typed and not saved');
    await page.evaluate(() => endWorkspaceSession());
    assert.equal(await field.evaluate((element) => valueTyped(element)), false, 'after the sign-out');
    assert.deepEqual(problems, []);
  }, { document: bookings(1).build() });
});

// [what, page, the control, the key that uses it, what the page says after
// the first and the second use, read in the page].
const CONTROLS = [
  ['Calendar Today', 'Calendar', '[data-calendar-today]', 'Enter', () => calendarAnchor, [FIXED_TODAY, FIXED_TODAY]],
  ['Calendar →', 'Calendar', '[data-calendar-step="1"]', 'Enter', () => calendarAnchor,
    [dayFrom(FIXED_TODAY, 7), dayFrom(FIXED_TODAY, 14)]],
  ['Calendar ←', 'Calendar', '[data-calendar-step="-1"]', 'Enter', () => calendarAnchor,
    [dayFrom(FIXED_TODAY, 7), FIXED_TODAY]],
  ...['day', 'week', 'month', 'year'].map((view) =>
    [`Calendar ${view} view`, 'Calendar', `[data-calendar-view="${view}"]`, 'Enter', () => calendarView, [view, view]]),
  ['a sidebar page button', 'Overview', '#nav [data-page="Clients"]', 'Enter', () => page, ['Clients', 'Clients']],
  ['a status in the appointment list', 'Appointments', 'select[data-booking-status]', 'ArrowDown',
    () => db.appointments[0].status, ['Completed', 'Cancelled']],
  ['the Shop form saved with Enter', 'Settings', '#shop-form [name="business"]', 'Enter', () => db.settings.business,
    ['Studio Lumen', 'Studio Lumen']],
];

// Waits until `read` (run in the page) gives `wanted`.
async function reads(page, read, wanted) {
  const deadline = Date.now() + PATIENCE_MS;
  let value = await page.evaluate(read);
  while (value !== wanted && Date.now() < deadline) value = await page.evaluate(read);
  assert.equal(value, wanted);
}

describe('a control used from the keyboard', () => {
  browser.test('has the focus again after the page is drawn again, and acts again', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    // A mark on the page's content goes with the next redraw.
    const mark = () => page.evaluate(() => { document.querySelector('#content > *').dataset.unchanged = ''; });
    const redrawn = () => page.waitForFunction(() => !document.querySelector('#content [data-unchanged]'));
    for (const [what, pageName, control, key, state, after] of CONTROLS) {
      await page.evaluate((name) => navigate(name), pageName);
      await page.focus(control);
      for (const expected of after) {
        await mark();
        await page.keyboard.press(key);
        await redrawn();
        await reads(page, state, expected);
        assert.equal(await inUse(page, control), true, `${what}: ${expected}`);
      }
    }
    // The owner sees where the keyboard is: → keeps its ring after paging.
    await page.evaluate(() => navigate('Calendar'));
    await page.focus('[data-calendar-step="1"]');
    await page.keyboard.press('Enter');
    await photograph(page, screenshot, 'calendar-next-kept');
    assert.equal(await inUse(page, '[data-calendar-step="1"]'), true);
    assert.deepEqual(problems, []);
  }, { document: bookings(1, () => 'Pending').build() });

  browser.test('stays on a paging bar\'s button, and goes to the heading of a page opened by its shortcut',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Appointments"]');
      const next = '#content [data-paging-role="next"]';
      await page.focus(next);
      await page.evaluate(() => render());
      assert.equal(await inUse(page, next), true, 'the paging bar\'s button');

      await page.focus('#search');
      await page.keyboard.press('Control+Alt+3');
      await page.waitForFunction(() => page === 'Calendar');
      assert.equal(await inUse(page, '#content h1'), true, 'the shortcut\'s page');
      assert.deepEqual(problems, []);
    }, { document: bookings(12).build() });
});

// [what, page, the form, its name field, typed before Enter, typed while
// that save runs, the document's list of such records, the alert of the
// first save, the form's heading for a saved record, the name of another
// record added next].
const CREATED = [
  ['an employee', 'Employees', 'team-form', '#team-form [name="name"]', 'Nuwan', ' Perera', 'staff',
    'Employee registered', 'Edit employee', 'Dilani'],
  ['a service', 'Services', 'service-form', '#service-name', 'Head', ' massage', 'services',
    'Service registered', 'Edit service', 'Beard trim'],
  ['a role', 'Employees', 'role-form', '#role-form [name="role"]', 'Senior', ' stylist', 'roles',
    'Role added', 'Edit role', 'Receptionist'],
];

// The names in a document's list `kind` (roles are names themselves).
const namesIn = (document, kind) => document[kind].map((record) => (typeof record === 'string' ? record : record.name));

describe('a catalogue form saved while the owner types on', () => {
  for (const [what, pageName, formId, field, first, more, kind, added, editing, another] of CREATED) {
    browser.test(`becomes the saved record's form, and Enter again updates ${what}, never adds another; the dialog gives the focus back to its opener`,
      async ({ host, openWindow, screenshot }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await page.click(`#nav [data-page="${pageName}"]`);
        const opener = `[data-open-catalog="${formId}"]`;
        await page.focus(opener);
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
        assert.equal(await inUse(page, opener), true, `${what}: the opener, once the update closed the dialog`);

        // The opener's Enter again: an empty form for another record.
        await page.keyboard.press('Enter');
        await page.waitForFunction((wanted) => catalogDialog.open && document.activeElement?.matches(wanted), field);
        assert.equal(await page.inputValue(field), '', `${what}: the form for another record`);
        await page.keyboard.type(another);
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !catalogDialog.open);
        const storedAgain = namesIn(await storedDocument(host), kind);
        assert.deepEqual([first + more, another].map((name) => storedAgain.filter((one) => one === name).length), [1, 1],
          `${what}: stored ${JSON.stringify(storedAgain)}`);
        assert.equal(await inUse(page, opener), true, `${what}: the opener, once the new record closed the dialog`);
        if (formId === 'service-form') await photograph(page, screenshot, 'services-opener-kept');
        assert.deepEqual(problems, []);
      }, { document: bookings(1).build() });
  }
});

// [what, how the dialog is opened, whether it is open, the keys of the change
// saved, the keys typed while it saves, the field the owner is then in and
// what typingState says of it, what the dialog then shows, the alert of the
// first save, the keys of the second save, what the page holds after the
// first save and after the second]. Read in the page.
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
    // Its draft, not the form, holds the change: `stored` shows it unsaved.
    typedIn: ['#availability-buffer', { focused: true, caret: 'none' }],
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
    typedIn: ['#appointment-notes', { focused: true, caret: 'at the end', unsaved: true }],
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
  {
    what: 'the service form of the catalogue dialog',
    async open(page) {
      await page.click('#nav [data-page="Services"]');
      const id = await page.evaluate(() => db.services[0].id);
      await page.focus(`[data-catalog-edit="${id}"]`);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => catalogDialog.open && document.activeElement?.id === 'service-name');
    },
    isOpen: () => catalogDialog.open,
    change: ['End', ...' deluxe', 'Enter'],
    meanwhile: [...' cut'],
    typedIn: ['#service-name', { focused: true, caret: 'at the end', unsaved: true }],
    shown: () => document.querySelector('#service-name').value,
    shows: 'Haircut deluxe cut',
    saved: 'Service updated',
    again: ['Enter'],
    stored: () => db.services[0].name,
    storedFirst: 'Haircut deluxe',
    storedAgain: 'Haircut deluxe cut',
  },
];

describe('an editor saved while the owner goes on typing', () => {
  for (const { what, open, isOpen, change, meanwhile, typedIn: [field, typing], shown, shows, saved, again, stored,
    storedFirst, storedAgain } of EDITORS) {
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
      const state = await typingState(page, field);
      assert.deepEqual({ open: await page.evaluate(isOpen), shown: await page.evaluate(shown), stored: await page.evaluate(stored),
        typing: Object.fromEntries(Object.keys(typing).map((key) => [key, state[key]])) },
      { open: true, shown: shows, stored: storedFirst, typing }, `${what}: once the first save answered`);

      await typeKeys(page, again);
      await sentCommand(page, 'save_bookings', { count: saves + 2 });
      assert.deepEqual({ open: await page.evaluate(isOpen), stored: await page.evaluate(stored) },
        { open: false, stored: storedAgain }, `${what}: the second save`);
      assert.deepEqual(problems, []);
    }, { document: bookings(2).build() });
  }
});

const ADDRESS = 'Hauptstrasse 5, Berlin';
const PHONE = '0301234567';

function shopWithAddress() {
  const document = bookings(1).build();
  Object.assign(document.settings, { address: ADDRESS, phone: PHONE });
  return document;
}

// [what, the keys from Website (where Enter saved) to the field and to the
// end of its text, the field, what is typed, what it then holds].
const SHOP_TYPING = [
  ['the address, reached with Shift+Tab', ['Shift+Tab', 'Control+End'], 'address', ', 2nd floor',
    `${ADDRESS}, 2nd floor`],
  ['the phone, two fields back', ['Shift+Tab', 'Shift+Tab', 'End'], 'phone', ' ext. 12', `${PHONE} ext. 12`],
  ['the website itself, after its Enter', [], 'website', '/booking', 'https://lumen.example/booking'],
];

describe('a Settings form saved while the owner goes on typing', () => {
  for (const [what, reach, name, typed, holds] of SHOP_TYPING) {
    browser.test(`the shop profile keeps what was typed meanwhile, unsaved, also through the sidebar's Settings button: ${what}`,
      async ({ openWindow, screenshot }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await openSettingsSection(page, 'business');
        await holdSaves(page);
        await page.focus('#shop-form [name="website"]');
        await page.keyboard.type('https://lumen.example');
        await page.keyboard.press('Enter');
        await saveHeld(page);
        await typeKeys(page, reach);
        await page.keyboard.type(typed);
        await releaseSaves(page);
        await waitForAlert(page, 'Shop settings saved');

        const field = `#shop-form [name="${name}"]`;
        assert.deepEqual(await typingState(page, field), { value: holds, focused: true, caret: 'at the end', unsaved: true },
          what);
        assert.equal(await page.evaluate(() => db.settings.website), 'https://lumen.example', 'the save went through');
        if (name === 'address') await photograph(page, screenshot, 'shop-form-typed-during-save');
        // Still unsaved: the sidebar's Settings button keeps it.
        await page.click('#nav [data-page="Settings"]');
        assert.equal(await page.inputValue(field), holds, `${what}: after the Settings button`);
        assert.deepEqual(problems, []);
      }, { document: shopWithAddress() });
  }

  browser.test('the backup preferences keep every later change, unsaved, also through the sidebar\'s Settings button',
    async ({ openWindow }) => {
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
      assert.deepEqual({ saved: await page.evaluate(() => automaticBackupState.settings.keep), ...await typingState(page, keep) },
        { saved: 12, value: '14', focused: true, caret: 'none', unsaved: true }, 'once the save answered');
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

  browser.test('the sidebar\'s Settings button keeps both forms changed and not saved', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openSettingsSection(page, 'business');
    await page.fill('#shop-form [name="business"]', 'Studio Lumen and Co');
    await openSettingsSection(page, 'data');
    await page.fill('#automatic-backup-form [name="keep"]', '12');
    await page.click('#nav [data-page="Settings"]');
    assert.deepEqual(await page.evaluate(() => [
      document.querySelector('#shop-form [name="business"]').value,
      document.querySelector('#automatic-backup-form [name="keep"]').value,
    ]), ['Studio Lumen and Co', '12']);
    assert.deepEqual(problems, []);
  }, { document: bookings(1).build() });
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

describe('a date typed into a field of the page', () => {
  // a1 (tomorrow) is Pending; a3 and a4 are from 15 June on.
  browser.test('half typed while another save lands stays in the same field, and finishing it with Enter filters the list',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const from = '#appointment-date-from';
      await holdAQuickStatusChange(page, 'a1', 'Confirmed');
      await page.evaluate((selector) => { document.querySelector(selector).typedInto = true; }, from);
      await page.focus(from);
      await page.keyboard.type('0615');
      await releaseSaves(page);
      await waitForAlert(page, 'Appointment status updated');
      assert.deepEqual(await page.evaluate(() => {
        const field = document.activeElement;
        return [field?.id, field?.typedInto === true, field?.validity.badInput];
      }), ['appointment-date-from', true, true], 'the field the owner types into, still half typed');
      await page.keyboard.type('2025');
      await page.keyboard.press('Enter');
      assert.deepEqual(await page.evaluate(() => [appointmentDateFrom,
        [...document.querySelectorAll('#content select[data-booking-status]')].map((select) => select.dataset.bookingStatus)]),
      ['2025-06-15', ['a3', 'a4']]);
      assert.deepEqual(problems, []);
    }, { document: bookings(4, (index) => (index ? 'Confirmed' : 'Pending')).build() });

  // [page, field, the next control, the page state it sets, keys of a whole
  // date and the date Enter takes, and the date Enter takes after ArrowUp in
  // the part the caret is in]. The chromium under test orders a date's parts
  // month, day, year; the caret ends in the year, whose ArrowUp moves it one
  // year on.
  const TYPED_DATES = [
    ['Appointments', '#appointment-date-from', '#appointment-date-to', 'appointmentDateFrom',
      '03052025', '2025-03-05', '2026-03-05'],
    ['Appointments', '#appointment-date-to', '[data-appointment-today]', 'appointmentDateTo',
      '04012026', '2026-04-01', '2027-04-01'],
    ['Clients', '#client-date-from', '#client-date-to', 'clientDateFrom', '03052025', '2025-03-05', '2026-03-05'],
    ['Clients', '#client-date-to', '#client-service-filter', 'clientDateTo', '12012025', '2025-12-01', '2026-12-01'],
    ['Reports', '#report-month', '[data-export-report]', 'reportMonth', [...'11', 'ArrowRight', ...'2024'], '2024-11',
      '2025-11'],
  ];

  browser.test('taken with Enter leaves the next keys in the part the owner was in, and two Tabs leave the field',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      let shown = '';
      const seen = {};
      const wanted = {};
      for (const [name, field, next, state, whole, taken, retaken] of TYPED_DATES) {
        if (shown !== name) await page.click(`#nav [data-page="${name}"]`);
        shown = name;

        await focusAfresh(page, field, next);
        await typeKeys(page, whole);
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(state), taken, `${field}: Enter`);
        await page.keyboard.press('ArrowUp');
        const typedValue = await page.inputValue(field);
        await page.keyboard.press('Enter');
        const retyped = [typedValue, await page.evaluate(state)];

        // In chromium Tab goes from the last part to the field's picker button,
        // still the field to the page, and then to the next control.
        await focusAfresh(page, field, next);
        await typeKeys(page, whole);
        await page.keyboard.press('Enter');
        const tabs = [];
        for (let presses = 0; presses < 2; presses += 1) {
          await page.keyboard.press('Tab');
          tabs.push(await inUse(page, field) ? 'the field' : await inUse(page, next) ? 'the next control' : 'elsewhere');
        }
        seen[field] = { retyped, tabs };
        wanted[field] = { retyped: [retaken, retaken], tabs: ['the field', 'the next control'] };
      }
      assert.deepEqual(seen, wanted);
      assert.deepEqual(problems, []);
    }, { document: bookings(2).build() });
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

// [what, the page, how the owner gets to the opener, the key that opens the
// dialog, the control that must have the focus once it closes].
const OPENERS = [
  ['an Edit button of the appointment list', 'Appointments', ['[data-edit="a1"]', []], 'Enter', '[data-edit="a1"]'],
  ['the new booking shortcut, from a date being typed', 'Appointments', ['#appointment-date-from', ['0', '6']],
    'Control+Alt+N', '#appointment-date-from'],
  ['a booking of the Calendar', 'Calendar', ['#content .calendar-booking[data-edit="a1"]', []], 'Enter',
    '#content .calendar-booking[data-edit="a1"]'],
];

describe('a dialog whose opener a redraw replaced while it was open', () => {
  browser.test('gives the focus back to the opener drawn again', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const backOn = {};
    for (const [what, pageName, [opener, keys], open, back] of OPENERS) {
      await page.click(`#nav [data-page="${pageName}"]`);
      await page.focus(opener);
      await typeKeys(page, keys);
      await page.keyboard.press(open);
      await page.waitForSelector('#modal[open]');
      await page.evaluate(() => render());
      await page.keyboard.press('Escape');
      await page.waitForSelector('#modal:not([open])', { state: 'attached' });
      backOn[what] = await inUse(page, back) ? 'the opener' : await focusPlace(page);
    }
    assert.deepEqual(backOn, Object.fromEntries(OPENERS.map(([what]) => [what, 'the opener'])));
    assert.deepEqual(problems, []);
  }, { document: pendingFirst(3) });
});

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
