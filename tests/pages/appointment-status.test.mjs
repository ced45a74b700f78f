// The quick status control of appointment tables in the browser against the
// real core: its markup, a change saved in place, the freed slot offered to a
// waiting customer after a cancellation, the rules that refuse a change, and a
// refusal of the core.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import {
  alertMessages, storedDocument, waitForAlert, withPastBookings,
} from './support/editor.mjs';
import { openWorkspace } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const TOMORROW = dayFrom(FIXED_TODAY, 1);
const SLOT_CANCELLED = 'Slot cancelled. Waiting customers can be scheduled from the Waiting list.';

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
