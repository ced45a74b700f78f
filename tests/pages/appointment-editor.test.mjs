// The appointment dialog in the browser against the real core: a booking is
// created, edited, rescheduled and cancelled through the two steps; every
// refusal made in the page shows its text at its place and saves nothing; a
// stored value the dialog does not offer (a gender, a status, an amount with
// more decimals) is kept by an edit of another field; a refusal of the core
// keeps the dialog and its values; a save made while an earlier one was on
// its way is judged on the document that one left.
// Screenshots of both
// steps in both themes at 1440 and 600 pixels go to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import {
  alertMessages, dialogState, fillNewCustomer, goToStepTwo, openEditor, storedDocument, waitForAlert,
  withPastBookings,
} from './support/editor.mjs';
import { holdAQuickStatusChange, releaseSaves } from './support/saves.mjs';
import { finishTransitions, openWorkspace } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const TOMORROW = dayFrom(FIXED_TODAY, 1);
const YESTERDAY = dayFrom(FIXED_TODAY, -1);
const SLOT_CANCELLED = 'Slot cancelled. Waiting customers can be scheduled from the Waiting list.';
const WEEK = Array.from({ length: 7 }, (_, day) => ({ closed: day === 0, open: '09:00', close: '18:00' }));

// Asha works her own hours with a lunch break and a day off tomorrow
// afternoon; Kamal has no schedule. Nimali has a booking with Asha tomorrow
// at 10:00, and one yesterday.
function salon() {
  return new BookingDocument()
    .employee({
      name: 'Asha Perera',
      availability: {
        useBusinessHours: false,
        days: WEEK.map((day) => ({ ...day, breakStart: '13:00', breakEnd: '14:00' })),
        bufferMinutes: 15,
        timeOff: [{ id: 't1', startDate: TOMORROW, endDate: TOMORROW, startTime: '16:00', endTime: '18:00', reason: '' }],
      },
    })
    .employee({ name: 'Kamal Silva' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 60, price: 1500, pricingMode: 'duration', baseDuration: 60, basePrice: 1500 })
    .client({ name: 'Nimali Silva', phone: '0771234567', nic: '881234567V', gender: 'female' })
    .client({ name: HOSTILE_NAME, phone: '0770000000' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Kamal Silva', inDays: -1, time: '11:00' })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', employee: 'Kamal Silva', time: '09:30', status: 'Pending' });
}

// Fills step two of a booking with Kamal tomorrow.
async function scheduleWithKamal(page, time = '15:00') {
  await page.selectOption('#service-select', 'Haircut');
  await page.selectOption('#staff-select', 's3');
  await page.fill('#appointment-date', TOMORROW);
  await page.fill('#appointment-time', time);
}

async function save(page) {
  await page.click('#appointment-submit');
}

const slotDialogOpen = (page) => page.evaluate(() => document.getElementById('slot-dialog')?.open === true);

const browser = withPastBookings(useBrowser());

describe('the appointment dialog', () => {
  browser.test('creates a booking: Enter on the first step moves on, the save stores the booking and a new client',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#notification-bar summary');
      await page.evaluate(() => {
        document.querySelector('#content').insertAdjacentHTML('beforeend',
          '<button type="button" class="button primary" data-action="new" id="new-booking">New appointment</button>');
      });
      await page.click('#new-booking');
      await page.waitForSelector('#modal[open]');
      assert.equal(await page.textContent('#modal-title'), 'New appointment');
      assert.equal(await page.textContent('#customer-required-hint'),
        'Name, phone, NIC and gender are required. Email and address are optional.');
      assert.equal(await page.textContent('#customer-scan-status'),
        'Use Scan customer QR to open your camera, or enter a new customer’s details below.');
      assert.equal(await page.textContent('.step-label'), 'Step 1 of 2');
      assert.equal(await page.isVisible('#appointment-submit'), false);
      assert.equal(await page.isVisible('[data-previous-step]'), false);

      await fillNewCustomer(page, { name: '  Ruvini Fernando ' });
      await page.fill('#appointment-email', 'ruvini@example.com');
      await page.click('#customer-address summary');
      await page.fill('#appointment-city', 'Kandy');
      await page.focus('#appointment-client');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-step="2"]:not([hidden])');
      const stepTwo = await dialogState(page);
      assert.deepEqual([stepTwo.open, stepTwo.step, stepTwo.focused], [true, 2, 'bookingType']);
      assert.equal(await page.textContent('.step-label'), 'Step 2 of 2');
      assert.equal(await page.getAttribute('[data-progress-step="2"]', 'aria-current'), 'step');
      assert.equal(await page.evaluate(() => document.querySelector('[data-progress-step="1"]').classList.contains('complete')), true);
      // A new booking starts with the first service's length and price (the
      // store gives the services back sorted by name).
      assert.equal(await page.inputValue('#appointment-duration'), '60');
      assert.equal(await page.inputValue('#appointment-price'), '1500');
      assert.equal(await page.inputValue('#appointment-time'), '09:00');

      await scheduleWithKamal(page);
      await page.fill('#appointment-deposit', '500');
      await page.fill('#appointment-notes', 'Prefers the window seat');
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      assert.equal(await page.evaluate(() => document.querySelector('#modal').open), false);

      const stored = await storedDocument(host);
      const booking = stored.appointments.find((candidate) => candidate.client === 'Ruvini Fernando');
      assert.ok(booking, 'the booking is stored');
      const client = stored.clients.find((candidate) => candidate.id === booking.clientId);
      assert.deepEqual(
        [booking.phone, booking.email, booking.nic, booking.gender, booking.city, booking.contact, booking.service,
          booking.staff, booking.date, booking.time, booking.duration, booking.price, booking.deposit, booking.status,
          booking.notes],
        ['+94 77 555 0101', 'ruvini@example.com', '901234567V', 'female', 'Kandy', '+94 77 555 0101', 'Haircut', 's3',
          TOMORROW, '15:00', 45, 2500, 500, 'Confirmed', 'Prefers the window seat']);
      assert.deepEqual([client.name, client.contact, client.nic, client.city, client.regular],
        ['Ruvini Fernando', '+94 77 555 0101', '901234567V', 'Kandy', false]);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('edits and reschedules a booking from "View booking", updating only the changed customer details',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#notification-bar summary');
      await page.click('#notice-list [data-edit]');
      await page.waitForSelector('#modal[open]');
      assert.equal(await page.textContent('#modal-title'), 'Edit appointment');
      assert.equal(await page.textContent('#customer-required-hint'),
        'Update customer details. Email and address are optional.');
      // Untrusted names reach the dialog as values, never as markup.
      assert.equal(await page.inputValue('#appointment-client'), HOSTILE_NAME);
      assert.equal(await page.locator('#modal img').count(), 0);

      await page.fill('#appointment-email', 'guest@example.com');
      await goToStepTwo(page);
      // A booking's destination is fixed: the choice is hidden.
      assert.equal(await page.isVisible('#appointment-destination'), false);
      assert.equal(await page.textContent('#appointment-submit'), 'Save appointment ↗');
      await page.fill('#appointment-time', '16:30');
      await page.selectOption('#appointment-status', 'Confirmed');
      await save(page);
      await waitForAlert(page, 'Appointment saved');

      const stored = await storedDocument(host);
      const booking = stored.appointments.find((candidate) => candidate.id === 'a3');
      const client = stored.clients.find((candidate) => candidate.id === booking.clientId);
      assert.deepEqual([booking.time, booking.status, booking.email, booking.phone, booking.contact],
        ['16:30', 'Confirmed', 'guest@example.com', '0770000000', '0770000000']);
      assert.deepEqual([client.name, client.email, client.phone], [HOSTILE_NAME, 'guest@example.com', '0770000000']);
      assert.equal(stored.clients.length, 2);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('cancelling a booking in the dialog saves it and offers the freed slot; a reschedule offers nothing',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      // The waiting haircut fits a1's slot before and after the move.
      await openEditor(page, 'a1');
      await goToStepTwo(page);
      await page.fill('#appointment-time', '11:00');
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      assert.equal(await slotDialogOpen(page), false);
      assert.ok(!(await alertMessages(page)).includes(SLOT_CANCELLED));

      await openEditor(page, 'a1');
      await goToStepTwo(page);
      await page.selectOption('#appointment-status', 'Cancelled');
      await save(page);
      await page.waitForFunction(() => document.getElementById('slot-dialog')?.open);
      assert.deepEqual(await page.$eval('#slot-dialog', (dialog) => [
        dialog.querySelector('h2').textContent,
        dialog.querySelector('.slot-dialog-line').textContent,
        [...dialog.querySelectorAll('[data-pick-slot]')].map((choice) => choice.innerText.replace(/\s+/g, ' ').trim()),
      ]), [
        'Offer this time to a waiting customer',
        `${TOMORROW} · 11:00 · Asha Perera`,
        ['Nimali Silva Haircut · 45 min · Review booking →'],
      ]);
      assert.equal(await page.evaluate(() => document.querySelector('#modal').open), false);
      const stored = await storedDocument(host);
      assert.equal(stored.appointments.find((booking) => booking.id === 'a1').status, 'Cancelled');
      assert.deepEqual(problems, []);
    }, { document: salon().waiting({ client: 'Nimali Silva', service: 'Haircut', inDays: 1 }).build() });

  browser.test('cancelling a booking in the dialog with nobody waiting offers nothing',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openEditor(page, 'a1');
      await goToStepTwo(page);
      await page.selectOption('#appointment-status', 'Cancelled');
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      assert.equal(await slotDialogOpen(page), false);
      assert.ok(!(await alertMessages(page)).includes(SLOT_CANCELLED));
      const stored = await storedDocument(host);
      assert.equal(stored.appointments.find((booking) => booking.id === 'a1').status, 'Cancelled');
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('the customer step refuses missing and malformed details with its texts and focus',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const before = await storedDocument(host);
      await openEditor(page);
      // An empty required field gets the browser's own message.
      await fillNewCustomer(page, { nic: '' });
      await page.click('[data-next-step]');
      const empty = await dialogState(page);
      assert.deepEqual([empty.step, empty.focused, empty.error], [1, 'nic', '']);
      assert.notEqual(await page.evaluate(() => document.activeElement.validationMessage), '');

      const cases = [
        [{ nic: '   ' }, 'Enter the customer’s NIC or national identity number.', 'nic'],
        [{ phone: '12' }, 'Enter a valid phone number using digits and an optional country code.', 'contact'],
        [{ phone: '077-CALL-ME' }, 'Enter a valid phone number using digits and an optional country code.', 'contact'],
        [{ phone: '   ' }, 'Enter the customer’s phone number.', 'contact'],
      ];
      for (const [change, text, field] of cases) {
        await fillNewCustomer(page, change);
        await page.click('[data-next-step]');
        const state = await dialogState(page);
        assert.deepEqual([state.step, state.error, state.focused], [1, text, field], JSON.stringify(change));
      }

      await fillNewCustomer(page);
      await page.fill('#appointment-email', 'not an address');
      await page.click('[data-next-step]');
      // The e-mail field's own type check comes first.
      assert.deepEqual((await dialogState(page)).focused, 'email');
      await page.fill('#appointment-email', 'a@b');
      await page.click('[data-next-step]');
      assert.deepEqual(await dialogState(page),
        { open: true, step: 1, error: 'Enter a valid email address or leave it blank.', focused: 'email' });

      // A collapsed address field that is too long opens its block.
      await page.fill('#appointment-email', '');
      await page.evaluate(() => {
        document.querySelector('#customer-address').open = false;
        document.querySelector('#appointment-postal-code').value = 'x'.repeat(21);
      });
      await page.click('[data-next-step]');
      assert.deepEqual(await dialogState(page),
        { open: true, step: 1, error: 'One of the address fields is too long.', focused: 'addressLine1' });
      await screenshot(page, 'refused-customer');
      assert.equal(await page.evaluate(() => document.querySelector('#customer-address').open), true);

      assert.deepEqual(await storedDocument(host), before);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('an edited booking keeps an old invalid phone but refuses a new invalid one', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openEditor(page, 'a1');
    await goToStepTwo(page);
    await page.fill('#appointment-notes', 'Still fine');
    await save(page);
    await waitForAlert(page, 'Appointment saved');
    assert.equal((await storedDocument(host)).appointments.find((booking) => booking.id === 'a1').notes, 'Still fine');

    await openEditor(page, 'a1');
    await page.fill('#appointment-contact', '99');
    await page.click('[data-next-step]');
    assert.equal((await dialogState(page)).error,
      'Enter a valid phone number using digits and an optional country code.');
    assert.deepEqual(problems, []);
  }, {
    document: (() => {
      const document = salon().build();
      document.appointments[0].phone = '12';
      document.clients[0].phone = '12';
      return document;
    })(),
  });

  browser.test('a stored gender and status the dialog does not list stay chosen; editing only the notes keeps them',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const options = (select) => page.$$eval(`${select} option`, (all) =>
        all.map((option) => [option.value, option.textContent, option.getAttribute('translate')]));
      await openEditor(page, 'a1');
      assert.deepEqual([await page.inputValue('#appointment-gender'), await page.inputValue('#appointment-status')],
        ['non-binary', 'Rescheduled']);
      assert.deepEqual(await options('#appointment-gender'), [['non-binary', 'non-binary', 'no'],
        ['', 'Select gender', null], ['female', 'Female', null], ['male', 'Male', null], ['other', 'Other', null],
        ['prefer-not-to-say', 'Prefer not to say', null]]);
      await screenshot(page, 'unlisted-gender');
      await goToStepTwo(page);
      assert.deepEqual((await options('#appointment-status')).map(([value]) => value),
        ['Rescheduled', 'Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
      await page.fill('#appointment-notes', 'Prefers mornings');
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      const stored = await storedDocument(host);
      const booking = stored.appointments.find((candidate) => candidate.id === 'a1');
      assert.deepEqual([booking.gender, booking.status, booking.notes],
        ['non-binary', 'Rescheduled', 'Prefers mornings']);
      assert.equal(stored.clients.find((client) => client.id === booking.clientId).gender, 'non-binary');

      // Another booking does not inherit the extra choices.
      await openEditor(page, 'a3');
      assert.deepEqual([await page.inputValue('#appointment-gender'), await page.inputValue('#appointment-status')],
        ['', 'Pending']);
      assert.deepEqual([(await options('#appointment-gender')).length, (await options('#appointment-status')).length],
        [5, 5]);
      assert.deepEqual(problems, []);
    }, {
      document: (() => {
        const document = salon().build();
        Object.assign(document.appointments[0], { gender: 'non-binary', status: 'Rescheduled' });
        document.clients[0].gender = 'non-binary';
        return document;
      })(),
    });

  browser.test('a stored price and deposit with more decimals open and save as they are; what the owner types is in cents',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const closed = () => page.waitForFunction(() => !document.querySelector('#modal').open);
      const gelBooking = async (id) => (await storedDocument(host)).appointments.find((booking) => booking.id === id);

      // Only the notes change: the stored amounts stay, to the last decimal.
      await openEditor(page, 'a4');
      await goToStepTwo(page);
      assert.deepEqual([await page.inputValue('#appointment-price'), await page.inputValue('#appointment-deposit')],
        ['12.345', '1.255']);
      await page.fill('#appointment-notes', 'Top coat');
      await save(page);
      await closed();
      assert.equal((await dialogState(page)).error, '');
      assert.deepEqual(await gelBooking('a4').then(({ price, deposit, notes }) => [price, deposit, notes]),
        [12.345, 1.255, 'Top coat']);

      // A new booking of the service takes its stored price.
      await openEditor(page);
      await fillNewCustomer(page);
      await goToStepTwo(page);
      await scheduleWithKamal(page, '16:00');
      await page.selectOption('#service-select', 'Gel polish');
      assert.equal(await page.inputValue('#appointment-price'), '12.345');
      await save(page);
      await closed();
      const added = (await storedDocument(host)).appointments.find((booking) => booking.client === 'Ruvini Fernando');
      assert.deepEqual([added.service, added.price], ['Gel polish', 12.345]);

      // An amount the owner types meets the field's step; then it saves.
      const before = await storedDocument(host);
      for (const [field, typed] of [['price', '12.346'], ['deposit', '0.001']]) {
        await openEditor(page, 'a4');
        await goToStepTwo(page);
        await page.fill(`#appointment-${field}`, typed);
        await save(page);
        const state = await dialogState(page);
        assert.deepEqual([state.open, state.step, state.focused], [true, 2, field], field);
        assert.notEqual(await page.evaluate(() => document.activeElement.validationMessage), '', field);
      }
      assert.deepEqual(await storedDocument(host), before);
      await page.fill('#appointment-deposit', '1.25');
      await page.fill('#appointment-price', '12.35');
      await save(page);
      await closed();
      assert.deepEqual(await gelBooking('a4').then(({ price, deposit }) => [price, deposit]), [12.35, 1.25]);
      assert.deepEqual(problems, []);
    }, {
      document: salon()
        .service({ name: 'Gel polish', duration: 30, price: 12.345 })
        .appointment({ client: 'Nimali Silva', service: 'Gel polish', employee: 'Kamal Silva', inDays: 2, time: '11:00',
          deposit: 1.255 })
        .build(),
    });

  browser.test('the schedule step refuses with the rules\' texts and keeps the dialog open', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const before = await storedDocument(host);
    const cases = [
      ['a deposit above the price', async () => { await scheduleWithKamal(page); await page.fill('#appointment-deposit', '9000'); },
        'Deposit must be between zero and the service price.'],
      ['an overlap with Asha\'s booking', async () => {
        await scheduleWithKamal(page); await page.selectOption('#staff-select', 's2'); await page.fill('#appointment-time', '10:30');
      }, 'This team member already has an overlapping appointment.'],
      ['Asha\'s time off', async () => {
        await scheduleWithKamal(page); await page.selectOption('#staff-select', 's2'); await page.fill('#appointment-time', '16:30');
      }, 'Asha Perera has time off during this appointment.'],
      ['Asha\'s break', async () => {
        await scheduleWithKamal(page); await page.selectOption('#staff-select', 's2'); await page.fill('#appointment-time', '12:30');
      }, 'Asha Perera is on a break 13:00–14:00.'],
      ['shop hours on a Sunday', async () => {
        await scheduleWithKamal(page); await page.fill('#appointment-date', dayFrom(FIXED_TODAY, 3));
      }, 'The shop is closed on this day. Choose another date.'],
      ['shop hours in the evening', async () => {
        await scheduleWithKamal(page, '17:30');
      }, 'This booking must fit within shop hours: 09:00–18:00.'],
    ];
    for (const [what, fill, text] of cases) {
      await openEditor(page);
      await fillNewCustomer(page);
      await goToStepTwo(page);
      await fill();
      await save(page);
      const state = await dialogState(page);
      assert.deepEqual([state.open, state.step, state.error], [true, 2, text], what);
    }

    // Moving yesterday's booking is refused; its earliest day is its own date.
    await openEditor(page, 'a2');
    assert.equal(await page.getAttribute('#appointment-date', 'min'), YESTERDAY);
    await goToStepTwo(page);
    await page.fill('#appointment-time', '12:00');
    await save(page);
    assert.equal((await dialogState(page)).error,
      'Choose today or a future date. New and rescheduled bookings cannot be in the past.');
    // A new booking cannot start before today: the field's own range check.
    await openEditor(page);
    assert.equal(await page.getAttribute('#appointment-date', 'min'), FIXED_TODAY);

    assert.deepEqual(await storedDocument(host), before);
    assert.deepEqual(problems, []);
  }, {
    document: (() => {
      const document = salon().build();
      document.settings.enforceHours = true;
      document.settings.hours = WEEK;
      return document;
    })(),
  });

  browser.test('a save the core refuses keeps the dialog, its values and an enabled save button',
    async ({ host, desktop, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openEditor(page, 'a1');
      await goToStepTwo(page);
      await page.fill('#appointment-time', '11:15');
      await page.fill('#appointment-notes', 'Bring the swatches');
      desktop.refuse('save_bookings', 'Storage limit exceeded');
      await save(page);
      await waitForAlert(page, 'Could not save. Your changes were not applied.');
      const state = await dialogState(page);
      assert.deepEqual([state.open, state.step], [true, 2]);
      assert.deepEqual(
        [await page.inputValue('#appointment-time'), await page.inputValue('#appointment-notes'),
          await page.isEnabled('#appointment-submit')],
        ['11:15', 'Bring the swatches', true]);
      assert.equal((await storedDocument(host)).appointments.find((booking) => booking.id === 'a1').time, '10:00');

      // Allowed again, the same dialog saves.
      desktop.allow('save_bookings');
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      assert.equal((await storedDocument(host)).appointments.find((booking) => booking.id === 'a1').time, '11:15');
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('the core\'s own date rule refuses a booking the page thought fine', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openEditor(page);
    await fillNewCustomer(page);
    await goToStepTwo(page);
    await scheduleWithKamal(page);
    await page.fill('#appointment-date', FIXED_TODAY);
    // The core's day has moved on while the page still shows today.
    await host.setClock({ now: `${TOMORROW}T09:00:00` });
    await save(page);
    await waitForAlert(page, 'Could not save. Your changes were not applied.');
    assert.deepEqual([(await dialogState(page)).open, await page.inputValue('#appointment-date'),
      await page.isEnabled('#appointment-submit')], [true, FIXED_TODAY, true]);
    assert.equal((await storedDocument(host)).appointments.length, 3);
    assert.deepEqual(problems, []);
  }, { document: salon().build() });

  browser.test('a save queued behind another is judged on the document that one left, and refused there with the rule\'s text',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      // Kamal's cancelled 15:00 tomorrow is confirmed again; its save is held.
      await holdAQuickStatusChange(page, 'a4', 'Confirmed');
      // Meanwhile a new booking with Kamal at 15:00 passes the page's rules on
      // the older document, and its save waits its turn.
      await openEditor(page);
      await fillNewCustomer(page);
      await goToStepTwo(page);
      await scheduleWithKamal(page, '15:00');
      await save(page);
      await releaseSaves(page);
      await waitForAlert(page, 'Appointment status updated');
      await page.waitForFunction(() => document.querySelector('#form-error').textContent !== ''
        || !document.querySelector('#modal').open);

      const state = await dialogState(page);
      assert.deepEqual([state.open, state.step, state.error],
        [true, 2, 'This team member already has an overlapping appointment.']);
      assert.deepEqual([await page.inputValue('#appointment-time'), await page.isEnabled('#appointment-submit')],
        ['15:00', true]);
      assert.equal(await page.textContent('#appointment-availability-hint'),
        'This employee already has another booking at this time.');
      let stored = await storedDocument(host);
      assert.deepEqual(Object.fromEntries(stored.appointments.map(({ id, status }) => [id, status])),
        { a1: 'Confirmed', a2: 'Confirmed', a3: 'Pending', a4: 'Confirmed' });
      assert.equal(stored.clients.length, 2, 'the new customer was not stored either');
      const alerts = await alertMessages(page);
      assert.ok(!alerts.includes('Appointment saved') && !alerts.includes('Could not save. Your changes were not applied.'),
        alerts.join(' | '));
      await screenshot(page, 'queued-save-refused');

      // Moved to a free hour, the same dialog saves.
      await page.fill('#appointment-time', '16:00');
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      stored = await storedDocument(host);
      assert.deepEqual(stored.appointments.filter(({ staff, date }) => staff === 's3' && date === TOMORROW)
        .map(({ time, status }) => [time, status]).sort(), [['15:00', 'Confirmed'], ['16:00', 'Confirmed']]);
      assert.deepEqual(problems, []);
    }, {
      document: salon()
        .appointment({ client: HOSTILE_NAME, service: 'Haircut', employee: 'Kamal Silva', inDays: 1, time: '15:00', status: 'Cancelled' })
        .build(),
    });

  browser.test('the availability hint follows every change', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const hint = () => page.evaluate(() => {
      const line = document.querySelector('#appointment-availability-hint');
      return [line.textContent, line.classList.contains('warning'), line.hidden];
    });
    await openEditor(page);
    await fillNewCustomer(page);
    await goToStepTwo(page);
    await page.selectOption('#service-select', 'Haircut');
    await page.selectOption('#staff-select', 's3');
    await page.fill('#appointment-date', TOMORROW);
    await page.fill('#appointment-time', '09:00');
    assert.deepEqual(await hint(),
      ['Kamal Silva · No availability conflict. Set individual hours from Employees → Availability.', false, false]);
    await page.selectOption('#staff-select', 's2');
    assert.deepEqual(await hint(), ['Asha Perera · Working 09:00–18:00 · Break 13:00–14:00 · 15-minute gap', false, false]);
    await page.fill('#appointment-time', '10:15');
    assert.deepEqual(await hint(), ['Asha Perera needs a 15-minute gap between bookings.', true, false]);
    await page.fill('#appointment-time', '');
    assert.deepEqual(await hint(), ['Choose an employee, date and time to check availability.', false, false]);
    await page.check('input[name="bookingType"][value="waiting"]');
    assert.equal((await hint())[2], true);
    assert.deepEqual(problems, []);
  }, { document: salon().build() });

  browser.test('switching to the waiting list and back restores the employee; "Any employee" is only offered there',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const staffOptions = () => page.$$eval('#staff-select option', (options) => options.map((option) => option.text));
      await openEditor(page);
      await fillNewCustomer(page);
      await goToStepTwo(page);
      await page.selectOption('#staff-select', 's3');
      await page.check('input[name="bookingType"][value="waiting"]');
      // The store gives the employees back sorted by name.
      assert.deepEqual(await staffOptions(), ['Any employee', 'Asha Perera', 'Kamal Silva', 'Workspace owner']);
      assert.deepEqual(await page.evaluate(() => [
        appointmentDestination(),
        document.querySelector('#modal-title').textContent,
        document.querySelector('#appointment-submit').textContent,
        document.querySelector('#date-label').textContent,
        document.querySelector('#staff-label').textContent,
        document.querySelector('#price-label').textContent,
        document.querySelector('#schedule-heading').textContent,
        document.querySelector('#waiting-note').hidden,
        ['time', 'deposit', 'status'].map((name) => document.querySelector(`[name="${name}"]`).disabled),
      ]), ['waiting', 'Add to waiting list', 'Add to waiting list', 'Available from', 'Preferred employee',
        'Estimated service price', 'Service & preferences', false, [true, true, true]]);
      assert.equal(await page.isVisible('#appointment-time'), false);
      await finishTransitions(page);
      await screenshot(page, 'waiting-mode');

      await page.selectOption('#staff-select', '');
      await page.check('input[name="bookingType"][value="scheduled"]');
      assert.deepEqual(await staffOptions(), ['Asha Perera', 'Kamal Silva', 'Workspace owner']);
      assert.equal(await page.inputValue('#staff-select'), 's3');
      assert.equal(await page.textContent('#appointment-submit'), 'Save appointment ↗');
      // Back in waiting mode, the owner's "Any employee" is kept.
      await page.check('input[name="bookingType"][value="waiting"]');
      assert.equal(await page.inputValue('#staff-select'), '');

      // The form's values leave out the fields waiting mode switched off, and
      // the save adds the customer to the waiting list, not a booking.
      const values = await page.$eval('#appointment-form', (form) => Object.fromEntries(new FormData(form)));
      assert.equal(values.client, 'Ruvini Fernando');
      assert.equal(values.staff, '');
      assert.equal(values.bookingType, 'waiting');
      assert.deepEqual(['time', 'deposit', 'status'].filter((name) => name in values), []);
      const before = await storedDocument(host);
      await page.click('#appointment-submit');
      await waitForAlert(page, 'Customer added to waiting list');
      const stored = await storedDocument(host);
      const waiting = stored.waitlist.filter((entry) => entry.client === 'Ruvini Fernando');
      assert.equal(waiting.length, 1);
      assert.equal(waiting[0].staff, '');
      assert.deepEqual(['time', 'deposit', 'status'].filter((name) => name in waiting[0]), []);
      assert.deepEqual(stored.appointments, before.appointments);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('a service priced by its length recalculates on each keystroke; another service sets length and price',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openEditor(page);
      await fillNewCustomer(page);
      await goToStepTwo(page);
      await page.selectOption('#service-select', 'Haircut');
      await page.selectOption('#service-select', 'Colour');
      assert.deepEqual([await page.inputValue('#appointment-duration'), await page.inputValue('#appointment-price')],
        ['60', '1500.00']);
      assert.equal(await page.getAttribute('#appointment-price', 'readonly'), '');
      await page.fill('#appointment-duration', '');
      await page.type('#appointment-duration', '45');
      assert.equal(await page.inputValue('#appointment-price'), '1125.00');
      await page.type('#appointment-duration', '0');
      assert.equal(await page.inputValue('#appointment-price'), '11250.00');

      await page.selectOption('#service-select', 'Haircut');
      assert.deepEqual([await page.inputValue('#appointment-duration'), await page.inputValue('#appointment-price')],
        ['45', '2500']);
      assert.equal(await page.getAttribute('#appointment-price', 'readonly'), null);
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('booking a client from the directory fills the details; typing another name clears them',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.evaluate(() => {
        document.querySelector('#content').insertAdjacentHTML('beforeend',
          '<button type="button" data-book-client="c1" id="book-nimali">Book</button>');
      });
      await page.click('#book-nimali');
      await page.waitForSelector('#modal[open]');
      assert.deepEqual(
        [await page.inputValue('#appointment-client'), await page.inputValue('#appointment-contact'),
          await page.inputValue('#appointment-nic'), await page.inputValue('#appointment-gender'),
          await page.evaluate(() => selectedClientId)],
        ['Nimali Silva', '0771234567', '881234567V', 'female', 'c1']);

      await page.fill('#appointment-client', 'Nimali Perera');
      assert.deepEqual(
        [await page.inputValue('#appointment-contact'), await page.inputValue('#appointment-nic'),
          await page.evaluate(() => selectedClientId)],
        ['', '', '']);
      await fillNewCustomer(page, { name: 'Nimali Perera', phone: '0779999999' });
      await goToStepTwo(page);
      await scheduleWithKamal(page);
      await save(page);
      await waitForAlert(page, 'Appointment saved');
      const stored = await storedDocument(host);
      const booking = stored.appointments.find((candidate) => candidate.client === 'Nimali Perera');
      assert.notEqual(booking.clientId, 'c1');
      assert.equal(stored.clients.find((client) => client.id === 'c1').phone, '0771234567');
      assert.deepEqual(problems, []);
    }, { document: salon().build() });

  browser.test('×, Cancel and Escape close the dialog without saving', async ({ host, openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const before = await storedDocument(host);
    for (const close of [
      () => page.click('[data-close-appointment]'),
      () => page.click('[data-cancel-appointment]'),
      () => page.keyboard.press('Escape'),
    ]) {
      await openEditor(page, 'a1');
      await page.fill('#appointment-client', 'Someone else');
      await close();
      await page.waitForFunction(() => !document.querySelector('#modal').open);
    }
    assert.deepEqual(await storedDocument(host), before);
    assert.deepEqual(await alertMessages(page), []);
    assert.deepEqual(problems, []);
  }, { document: salon().build() });

  browser.test('both steps look finished in both themes at 1440 and 600 pixels', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    for (const width of [1440, 600]) {
      await page.setViewportSize({ width, height: 900 });
      for (const theme of ['light', 'dark']) {
        await page.evaluate((chosen) => applyTheme(chosen), theme);
        await openEditor(page, 'a1');
        await page.click('#customer-address summary');
        await page.evaluate(() => document.querySelectorAll('#modal *').forEach((element) =>
          element.getAnimations().forEach((animation) => animation.finish())));
        await finishTransitions(page);
        await screenshot(page, `step-1-${width}-${theme}`);
        await goToStepTwo(page);
        await page.evaluate(() => document.querySelectorAll('#modal, #modal *').forEach((element) =>
          element.getAnimations().forEach((animation) => animation.finish())));
        await screenshot(page, `step-2-${width}-${theme}`);
        // The footer, at the end of the dialog's own scrolling.
        await page.evaluate(() => { const dialog = document.querySelector('#modal'); dialog.scrollTop = dialog.scrollHeight; });
        await screenshot(page, `step-2-${width}-${theme}-end`);
        const overflow = await page.evaluate(() => {
          const dialog = document.querySelector('#modal');
          const box = dialog.getBoundingClientRect();
          return {
            sideways: dialog.scrollWidth > dialog.clientWidth,
            outside: box.left < 0 || box.right > window.innerWidth,
          };
        });
        assert.deepEqual(overflow, { sideways: false, outside: false }, `${width} ${theme}`);
        await page.keyboard.press('Escape');
      }
    }
    assert.deepEqual(problems, []);
  }, { document: salon().build() });
});
