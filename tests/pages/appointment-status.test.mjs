// The quick status control of appointment tables in the browser against the
// real core: its markup, a change saved in place, the freed slot offered after
// a cancellation, the rules that refuse a change, and a refusal of the core.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import {
  alertMessages, openWorkspace, storedDocument, waitForAlert, withPastBookings,
} from './support/editor.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const TOMORROW = dayFrom(FIXED_TODAY, 1);

function salon() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: HOSTILE_NAME, phone: '0770000000' })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00', status: 'Pending' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: -1, time: '11:00', status: 'Cancelled' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: -1, time: '15:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:30', status: 'Cancelled' })
    .build();
}

// Until a page lists the bookings, the test puts every booking's control in
// the content area, as an appointment table would.
async function showControls(page) {
  await page.evaluate(() => {
    const table = db.appointments.map((booking) => `<p>${appointmentStatusControl(booking)}</p>`).join('');
    document.querySelector('#content').insertAdjacentHTML('beforeend', `<div id="controls">${table}</div>`);
    window.offered = [];
    offerWaitingSlot = (slot) => window.offered.push(slot);
  });
}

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
    await showControls(page);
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
    assert.equal(await page.locator('#controls img').count(), 0);
    assert.equal(await page.$eval(control('a2'), (select) => select.className), 'quick-status cancelled');
    assert.deepEqual(problems, []);
  }, { document: salon() });

  browser.test('saves a change in place; cancelling offers the freed slot, "No-show" does not',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await showControls(page);
      await changeStatus(page, 'a1', 'Confirmed');
      await waitForAlert(page, 'Appointment status updated');
      assert.equal(await storedStatus(host, 'a1'), 'Confirmed');

      await showControls(page);
      await changeStatus(page, 'a1', 'No-show');
      await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a1').status === 'No-show');
      assert.deepEqual(await page.evaluate(() => window.offered), []);

      // A past booking may still be marked done.
      await showControls(page);
      await changeStatus(page, 'a3', 'Completed');
      await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a3').status === 'Completed');

      await page.evaluate(() => {
        const copy = structuredClone(db);
        copy.appointments.find((booking) => booking.id === 'a1').status = 'Confirmed';
        return persist(copy);
      });
      await showControls(page);
      await changeStatus(page, 'a1', 'Cancelled');
      await page.waitForFunction(() => window.offered.length === 1);
      assert.deepEqual(await page.evaluate(() => window.offered),
        [{ date: TOMORROW, time: '10:00', staff: 's2', duration: 45 }]);
      assert.equal(await storedStatus(host, 'a1'), 'Cancelled');
      assert.deepEqual(problems, []);
    }, { document: salon() });

  browser.test('refuses a change the rules forbid, puts the select back and warns', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const before = await storedDocument(host);
    await showControls(page);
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
    await showControls(page);
    desktop.refuse('save_bookings', 'Storage limit exceeded');
    await changeStatus(page, 'a1', 'Completed');
    await waitForAlert(page, 'Could not save. Your changes were not applied.');
    assert.deepEqual([await page.inputValue(control('a1')), await page.isEnabled(control('a1'))], ['Pending', true]);
    assert.equal(await storedStatus(host, 'a1'), 'Pending');
    assert.ok(!(await alertMessages(page)).includes('Appointment status updated'));
    assert.deepEqual(problems, []);
  }, { document: salon() });
});
