// The quick status control of appointment tables in the browser against the
// real core: its markup, a change saved in place, the freed slot offered to a
// waiting customer after a cancellation, the rules that refuse a change, a
// refusal of the core, and a change made while an earlier save was on its
// way, judged again on the document that save left.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import {
  alertMessages, storedDocument, waitForAlert, withPastBookings,
} from './support/editor.mjs';
import { holdSaves, releaseSaves, saveHeld } from './support/saves.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const TOMORROW = dayFrom(FIXED_TODAY, 1);
const SLOT_CANCELLED = 'Slot cancelled. Waiting customers can be scheduled from the Waiting list.';
const OVERLAP_ON_STATUS = 'That employee has another booking in this slot. Edit the appointment to choose another time.';
const SAVE_FAILURE = 'Could not save. Your changes were not applied.';

// `waiting` entries (of documents.mjs) join the waiting list.
function salon({ waiting = [] } = {}) {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 60, price: 6000 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: HOSTILE_NAME, phone: '0770000000' })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00', status: 'Pending' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: -1, time: '11:00', status: 'Cancelled' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: -1, time: '15:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:30', status: 'Cancelled' });
  for (const entry of waiting) document.waiting(entry);
  return document.build();
}

// The salon with a1 and a2 in stored statuses that the pages do not list.
function rescheduledSalon() {
  const document = salon();
  document.appointments.find((booking) => booking.id === 'a1').status = 'Rescheduled';
  document.appointments.find((booking) => booking.id === 'a2').status = '';
  document.appointments.find((booking) => booking.id === 'a3').status = 'Moved at the customer\'s request '.repeat(4);
  return document;
}

// Nimali waits for a haircut from tomorrow with anyone, which fits a1's 45
// minutes with Asha once they are free; a colour is longer than that slot.
const WAITING = [
  { client: 'Nimali Silva', service: 'Colour', inDays: 1 },
  { client: 'Nimali Silva', service: 'Haircut', inDays: 1, notes: 'Any morning' },
];

// The Appointments page lists every booking with its status control.
async function showAppointments(page) {
  await page.click('#nav [data-page="Appointments"]');
  await page.waitForSelector('#content .appointment-table select.quick-status');
}

// What the slot dialog shows, or null while it is closed.
const slotDialog = (page) => page.evaluate(() => {
  const dialog = document.getElementById('slot-dialog');
  if (!dialog?.open) return null;
  const text = (element) => element.textContent.replace(/\s+/g, ' ').trim();
  return {
    title: text(dialog.querySelector('h2')),
    line: text(dialog.querySelector('.slot-dialog-line')),
    choices: [...dialog.querySelectorAll('[data-pick-slot]')].map((choice) => choice.innerText.replace(/\s+/g, ' ').trim()),
  };
});

const control = (id) => `select.quick-status[data-booking-status="${id}"]`;

async function changeStatus(page, id, status) {
  await page.selectOption(control(id), status);
}

async function storedStatus(host, id) {
  return (await storedDocument(host)).appointments.find((booking) => booking.id === id).status;
}

const browser = withPastBookings(useBrowser());

describe('the quick status control', () => {
  browser.test('is a labelled select of the five statuses whose class names the status', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await showAppointments(page);
    const first = await page.$eval(control('a1'), (select) => ({
      classes: select.className,
      label: select.getAttribute('aria-label'),
      options: [...select.options].map((option) => [option.value, option.text]),
      value: select.value,
    }));
    assert.deepEqual(first, {
      classes: 'quick-status pending',
      label: `Status for ${HOSTILE_NAME}`,
      options: ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'].map((status) => [status, status]),
      value: 'Pending',
    });
    assert.equal(await page.locator('#content img').count(), 0);
    assert.equal(await page.$eval(control('a2'), (select) => select.className), 'quick-status cancelled');
    assert.deepEqual(problems, []);
  }, { document: salon() });

  browser.test('shows a stored status it does not list, first and chosen, until the owner picks a listed one',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await showAppointments(page);
      const shown = (id) => page.$eval(control(id), (select) => ({
        options: [...select.options].map((option) => option.value),
        value: select.value,
      }));
      for (const [id, stored] of [['a1', 'Rescheduled'], ['a2', '']]) {
        assert.deepEqual(await shown(id), {
          options: [stored, 'Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'],
          value: stored,
        });
      }
      // A long one does not widen the column past the rows' Edit buttons.
      const width = page.viewportSize().width;
      const editsRight = await page.$$eval('#content .appointment-table [data-edit]',
        (buttons) => buttons.map((button) => button.getBoundingClientRect().right));
      assert.ok(editsRight.every((right) => right <= width), `Edit buttons end at ${editsRight} of ${width}`);
      await photograph(page, screenshot, 'unlisted-statuses');
      await changeStatus(page, 'a1', 'Confirmed');
      await waitForAlert(page, 'Appointment status updated');
      assert.equal(await storedStatus(host, 'a1'), 'Confirmed');
      assert.deepEqual(await page.$eval(control('a1'), (select) => [...select.options].map((option) => option.value)),
        ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
      assert.deepEqual(problems, []);
    }, { document: rescheduledSalon() });

  browser.test('saves a change in place; cancelling offers the freed slot, "No-show" does not',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await showAppointments(page);
      await changeStatus(page, 'a1', 'Confirmed');
      await waitForAlert(page, 'Appointment status updated');
      assert.equal(await storedStatus(host, 'a1'), 'Confirmed');
      assert.equal(await page.inputValue(control('a1')), 'Confirmed');

      // The waiting customer would fit a1's slot, but a no-show is no offer.
      await changeStatus(page, 'a1', 'No-show');
      await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a1').status === 'No-show');
      await waitForAlert(page, 'Appointment status updated');
      assert.equal(await slotDialog(page), null);
      assert.ok(!(await alertMessages(page)).includes(SLOT_CANCELLED));

      // A past booking may still be marked done.
      await changeStatus(page, 'a3', 'Completed');
      await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a3').status === 'Completed');
      assert.equal(await slotDialog(page), null);

      await page.evaluate(async () => {
        const copy = structuredClone(db);
        copy.appointments.find((booking) => booking.id === 'a1').status = 'Confirmed';
        await persist(copy);
        render();
      });
      await page.waitForFunction((select) => document.querySelector(select)?.value === 'Confirmed', control('a1'));
      await changeStatus(page, 'a1', 'Cancelled');
      await page.waitForFunction(() => document.getElementById('slot-dialog')?.open);
      // a1's own date, time, employee and 45 minutes: the haircut fits, the
      // hour-long colour does not.
      assert.deepEqual(await slotDialog(page), {
        title: 'Offer this time to a waiting customer',
        line: `${TOMORROW} · 10:00 · Asha Perera`,
        choices: ['Nimali Silva Haircut · 45 min · Review booking →'],
      });
      assert.equal(await storedStatus(host, 'a1'), 'Cancelled');
      assert.deepEqual(problems, []);
    }, { document: salon({ waiting: WAITING }) });

  browser.test('cancelling with nobody waiting saves the change and offers nothing', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await showAppointments(page);
    await changeStatus(page, 'a1', 'Cancelled');
    await waitForAlert(page, 'Appointment status updated');
    assert.equal(await storedStatus(host, 'a1'), 'Cancelled');
    assert.equal(await slotDialog(page), null);
    assert.deepEqual(await alertMessages(page), ['Appointment status updated']);
    assert.deepEqual(problems, []);
  }, { document: salon() });

  browser.test('refuses a change the rules forbid, puts the select back and warns', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const before = await storedDocument(host);
    await showAppointments(page);
    const cases = [
      ['a2', 'Confirmed', 'Choose today or a future date. New and rescheduled bookings cannot be in the past.', 'Cancelled'],
      ['a4', 'Pending', 'That employee has another booking in this slot. Edit the appointment to choose another time.', 'Cancelled'],
    ];
    for (const [id, status, text, kept] of cases) {
      await changeStatus(page, id, status);
      await waitForAlert(page, text);
      assert.equal(await page.inputValue(control(id)), kept, id);
      const kind = await page.$eval('#toast .app-alert:last-child', (alert) => alert.dataset.kind);
      assert.equal(kind, 'warning');
    }
    // A value outside the five statuses is put back silently.
    await page.$eval(control('a1'), (select) => {
      select.append(new Option('Archived', 'Archived'));
      select.value = 'Archived';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    assert.equal(await page.inputValue(control('a1')), 'Pending');
    assert.deepEqual(await storedDocument(host), before);
    assert.deepEqual(problems, []);
  }, { document: salon() });

  browser.test('a change the core refuses puts the select back and enables it', async ({ host, desktop, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await showAppointments(page);
    desktop.refuse('save_bookings', 'Storage limit exceeded');
    await changeStatus(page, 'a1', 'Completed');
    await waitForAlert(page, 'Could not save. Your changes were not applied.');
    assert.deepEqual([await page.inputValue(control('a1')), await page.isEnabled(control('a1'))], ['Pending', true]);
    assert.equal(await storedStatus(host, 'a1'), 'Pending');
    assert.ok(!(await alertMessages(page)).includes('Appointment status updated'));
    assert.deepEqual(problems, []);
  }, { document: salon() });
});

// Two cancelled haircuts with Asha tomorrow at 10:00: a1 for Nimali, a2 for
// Kasun. Asha follows the shop's hours, which are not enforced.
function twoCancelledAtTen() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: 'Kasun Perera', phone: '0770000003' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00', status: 'Cancelled' })
    .appointment({ client: 'Kasun Perera', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00', status: 'Cancelled' })
    .build();
}

const statuses = (document) => Object.fromEntries(document.appointments.map(({ id, status }) => [id, status]));

// Another save, held on its way to the core: `change` (settings and records
// by id, each a set of fields) applied to a copy of the page's document.
async function startEarlierSave(page, change) {
  await page.evaluate(({ settings = {}, records = {} }) => {
    const copy = structuredClone(db);
    Object.assign(copy.settings, settings);
    for (const [id, fields] of Object.entries(records)) {
      Object.assign([...copy.appointments, ...copy.staff].find((record) => record.id === id), fields);
    }
    window.earlierSave = persist(copy);
  }, change);
  await saveHeld(page);
}

const ONE_HOUR_WEEK = Array.from({ length: 7 }, () => ({ closed: false, open: '09:00', close: '10:00' }));
const TIME_OFF_TOMORROW = {
  useBusinessHours: false,
  days: Array.from({ length: 7 }, () => ({ closed: false, open: '09:00', close: '18:00', breakStart: '', breakEnd: '' })),
  bufferMinutes: 0,
  timeOff: [{ id: 't1', startDate: TOMORROW, endDate: TOMORROW, reason: 'Training' }],
};

describe('a status change made while an earlier save is on its way', () => {
  browser.test('is judged on the document that save left: a second booking in a taken slot is refused, not stored',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await showAppointments(page);
      await holdSaves(page);
      await changeStatus(page, 'a1', 'Confirmed');
      await saveHeld(page);
      // The page still has a1 cancelled, so the second change passes here.
      await changeStatus(page, 'a2', 'Confirmed');
      await releaseSaves(page);
      await waitForAlert(page, OVERLAP_ON_STATUS);

      assert.deepEqual(statuses(await storedDocument(host)), { a1: 'Confirmed', a2: 'Cancelled' });
      assert.deepEqual(await page.evaluate(() => db.appointments.map(({ id, status }) => [id, status])),
        [['a1', 'Confirmed'], ['a2', 'Cancelled']]);
      // Refused as if made on the newer document: the rule's warning, no failed save.
      const kind = await page.$eval('#toast .app-alert:last-child', (alert) => alert.dataset.kind);
      assert.equal(kind, 'warning');
      assert.deepEqual((await alertMessages(page)).filter((text) => text !== OVERLAP_ON_STATUS),
        ['Appointment status updated']);
      assert.equal(await page.textContent('#save-status'), 'Saved on this device');
      assert.deepEqual([await page.inputValue(control('a2')), await page.isEnabled(control('a2'))], ['Cancelled', true]);
      await screenshot(page, 'second-change-refused');
      assert.deepEqual(problems, []);
    }, { document: twoCancelledAtTen() });

  // [the earlier change, its fields, the refusal of a2 as Confirmed ('' for none)]
  const EARLIER_CHANGES = [
    ['the shop now keeps to one morning hour', { settings: { enforceHours: true, hours: ONE_HOUR_WEEK } },
      'This booking must fit within shop hours: 09:00–10:00.'],
    ['Asha now has tomorrow off', { records: { s2: { availability: TIME_OFF_TOMORROW } } },
      'Asha Perera has time off during this appointment.'],
    ['the shop was renamed', { settings: { business: 'Studio Lumen & Co' } }, ''],
  ];
  for (const [what, change, refusal] of EARLIER_CHANGES) {
    browser.test(`after "${what}": ${refusal ? 'refused with the rule\'s text' : 'both changes are stored'}`,
      async ({ host, openWindow }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await showAppointments(page);
        await holdSaves(page);
        await startEarlierSave(page, change);
        await changeStatus(page, 'a2', 'Confirmed');
        await releaseSaves(page);
        assert.equal(await page.evaluate(() => window.earlierSave), true);
        await waitForAlert(page, refusal || 'Appointment status updated');
        const stored = await storedDocument(host);
        assert.equal(statuses(stored).a2, refusal ? 'Cancelled' : 'Confirmed');
        assert.equal(await page.inputValue(control('a2')), refusal ? 'Cancelled' : 'Confirmed');
        assert.equal(stored.settings.business, change.settings?.business ?? 'Studio Lumen');
        assert.ok(!(await alertMessages(page)).includes(SAVE_FAILURE));
        assert.deepEqual(problems, []);
      }, { document: twoCancelledAtTen() });
  }
});
