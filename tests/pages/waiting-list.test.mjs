// The waiting list in the browser against the real core: the page and its
// table, removing a customer, the slot dialog (search, search from another
// day, nothing found), the offer of a freed slot, and through the appointment
// dialog: adding, editing and booking a waiting customer, who leaves the list
// in the same save. Screenshots of both themes at 1440 and 600 pixels go to
// the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const TOMORROW = dayFrom(FIXED_TODAY, 1);
const STALE_ENTRY = 'This waiting entry is no longer available. Reopen it from the waiting list.';
const INVALID_PREFERENCES = 'Choose a service, valid duration and price, and an available-from date of today or later.';

// Three waiting customers, made in the order Kamal, hostile name, Nimali;
// Nimali prefers Asha, the others take anyone. `more` may add to the builder.
function waitingDocument(more = (builder) => builder) {
  const document = more(new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 90, price: 9000 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: HOSTILE_NAME, phone: '' })
    .client({ name: 'Kamal Fernando', phone: '0719876543' })
    .appointment({ client: 'Kamal Fernando', service: 'Haircut', inDays: 1, time: '09:00' })
    .waiting({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, notes: 'Mornings only' })
    .waiting({ client: HOSTILE_NAME, service: 'Colour', inDays: 3 })
    .waiting({ client: 'Kamal Fernando', service: 'Haircut', inDays: 0 }))
    .build();
  const [nimali, hostile, kamal] = document.waitlist;
  Object.assign(nimali, { staff: 's2', createdAt: '2025-06-10T15:30:00.000Z' });
  Object.assign(hostile, { contact: '', phone: '', createdAt: '2025-06-09T08:00:00.000Z' });
  Object.assign(kamal, { createdAt: '2025-06-01T12:00:00.000Z' });
  return document;
}

const SLOT_CANCELLED = 'Slot cancelled. Waiting customers can be scheduled from the Waiting list.';
const NO_SLOTS = 'No suitable slots found. Try another date or edit the preferred employee.';

// Asha (whom Nimali prefers) works 09:00–18:00 every day, is free tomorrow
// only 10:00–11:00 and the day after only 09:00–09:45, and is away from the
// third day for longer than the sixty days a search covers.
function busyAshaDocument() {
  const document = waitingDocument((builder) => builder
    .appointment({ client: 'Kamal Fernando', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '09:00', duration: 60 })
    .appointment({ client: 'Kamal Fernando', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '11:00', duration: 420 })
    .appointment({ client: 'Kamal Fernando', service: 'Haircut', employee: 'Asha Perera', inDays: 2, time: '09:45', duration: 240 })
    .appointment({ client: 'Kamal Fernando', service: 'Haircut', employee: 'Asha Perera', inDays: 2, time: '13:45', duration: 255 }));
  document.staff.find((employee) => employee.name === 'Asha Perera').availability = {
    useBusinessHours: false,
    bufferMinutes: 0,
    days: Array.from({ length: 7 }, () => ({ closed: false, open: '09:00', close: '18:00' })),
    timeOff: [{ id: 't1', startDate: dayFrom(FIXED_TODAY, 3), endDate: dayFrom(FIXED_TODAY, 90), startTime: '',
      endTime: '', reason: 'Leave' }],
  };
  return document;
}

async function openWaitingList(openWindow, width = 1440) {
  const opened = await openWorkspace(openWindow);
  await opened.page.setViewportSize({ width, height: 900 });
  await opened.page.click('#nav [data-page="Waiting list"]');
  await opened.page.evaluate(() => finishEntrances());
  return opened;
}

const tableRows = (page) => page.$$eval('#content .waiting-table tbody tr', (rows) =>
  rows.map((row) => [...row.cells].map((cell) => cell.innerText.replace(/\s+/g, ' ').trim())));

const alerts = (page) => page.$$eval('#toast .app-alert', (shown) =>
  shown.map((alert) => [alert.dataset.kind, alert.querySelector('.app-alert-message').textContent]));

const slotDialog = (page) => page.evaluate(() => {
  const dialog = document.getElementById('slot-dialog');
  if (!dialog?.open) return null;
  const text = (selector) => dialog.querySelector(selector)?.textContent.replace(/\s+/g, ' ').trim() ?? null;
  return {
    eyebrow: text('.eyebrow'),
    title: text('h2'),
    line: text('.slot-dialog-line'),
    choices: [...dialog.querySelectorAll('[data-pick-slot]')].map((button) =>
      button.innerText.replace(/\s+/g, ' ').trim()),
    none: text('.slot-none'),
    buttons: [...dialog.querySelectorAll('.slot-dialog-actions button')].map((button) => button.textContent),
  };
});

async function storedWaitlist(host) {
  const answer = await host.invoke('main', 'load_bookings');
  assert.equal(answer.ok, true, answer.error);
  return answer.value.waitlist;
}

const browser = useBrowser();

describe('the waiting list page', () => {
  browser.test('lists customers oldest first with their service, employee, dates and actions; names stay text',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWaitingList(openWindow);
      assert.equal(await page.textContent('#content h1'), 'Waiting list');
      assert.equal(await page.textContent('#content .page-subtitle'),
        'Keep every opportunity. Find a free slot or move a customer to another day.');
      assert.equal((await page.textContent('[data-add-waiting]')).trim(), '＋ Add customer');
      assert.equal(await page.textContent('.waiting-banner h2'), 'Customers waiting for a visit');
      assert.equal(await page.textContent('.waiting-banner p'),
        'Customers stay here until their appointment is successfully saved. Cancelled slots can be offered to a matching customer.');
      assert.equal(await page.textContent('.waiting-count strong'), '3');
      assert.deepEqual(await page.$$eval('.waiting-table th', (heads) => heads.map((head) => head.textContent)),
        ['Customer', 'Service / employee', 'Available from', 'Added', 'Actions']);

      const added = await page.evaluate((moments) => moments.map((moment) => new Date(moment).toLocaleDateString()),
        ['2025-06-01T12:00:00.000Z', '2025-06-09T08:00:00.000Z', '2025-06-10T15:30:00.000Z']);
      const actions = 'Find a slot Edit preferences Remove';
      assert.deepEqual(await tableRows(page), [
        ['Kamal Fernando 0719876543', 'Haircut · 45 min Any employee', FIXED_TODAY, added[0], actions],
        [`${HOSTILE_NAME} No contact provided`, 'Colour · 90 min Any employee', dayFrom(FIXED_TODAY, 3), added[1],
          actions],
        ['Nimali Silva 0771234567', 'Haircut · 45 min Asha Perera', TOMORROW, added[2], actions],
      ]);
      assert.notEqual(added[0], '2025-06-01', 'the added date is in the reader\'s own form');
      assert.equal(await page.$$eval('#content img', (images) => images.length), 0, 'a name never becomes markup');
      assert.equal(await page.getAttribute('.waiting-table tbody tr:first-child [data-find-waiting]',
        'data-find-waiting'), 'w3');
      await photograph(page, screenshot, 'waiting-list');
      assert.deepEqual(problems, []);
    }, { document: waitingDocument() });

  browser.test('with nobody waiting, one row says so and the table has no paging',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWaitingList(openWindow);
      assert.deepEqual(await tableRows(page),
        [['No customers waiting. Add someone when their preferred dates are full.']]);
      assert.equal(await page.getAttribute('.waiting-table tbody td', 'colspan'), '5');
      assert.equal(await page.textContent('.waiting-count strong'), '0');
      assert.equal(await page.$$eval('.table-pagination', (bars) => bars.length), 0);
      await photograph(page, screenshot, 'waiting-list-empty');
      assert.deepEqual(problems, []);
    }, { document: new BookingDocument().service({ name: 'Haircut' }).build() });

  const crowded = new BookingDocument().service({ name: 'Haircut' });
  for (let index = 0; index < 11; index += 1) crowded.client({ name: `Customer ${index}` });
  for (let index = 0; index < 11; index += 1) crowded.waiting({ client: `Customer ${index}`, service: 'Haircut' });
  const crowdedDocument = crowded.build();
  crowdedDocument.waitlist.reverse().forEach((entry, index) => {
    entry.createdAt = `2025-05-${String(20 - index).padStart(2, '0')}T08:00:00.000Z`;
  });

  browser.test('eleven customers page by ten, the oldest first',
    async ({ openWindow }) => {
      const { page, problems } = await openWaitingList(openWindow);
      assert.equal(await page.textContent('.table-pagination .pagination-summary'), 'Showing 1–10 of 11');
      assert.equal(await page.textContent('.waiting-table tbody tr:first-child strong'), 'Customer 0');
      assert.deepEqual(problems, []);
    }, { document: crowdedDocument });
});

describe('removing a waiting customer', () => {
  browser.test('asks first; "Keep customer" keeps them; "Remove from queue" removes them from the stored document',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWaitingList(openWindow);
      await page.click('[data-remove-waiting="w2"]');
      assert.deepEqual(await slotDialog(page), {
        eyebrow: null, title: 'Remove from waiting list?',
        line: `${HOSTILE_NAME} will leave the queue. Existing bookings are kept.`, choices: [], none: null,
        buttons: ['Keep customer', 'Remove from queue'],
      });
      assert.equal(await page.$$eval('#slot-dialog img', (images) => images.length), 0);
      await photograph(page, screenshot, 'remove-question');

      await page.click('#slot-dialog >> text=Keep customer');
      assert.equal(await slotDialog(page), null);
      assert.equal((await tableRows(page)).length, 3);

      await page.click('[data-remove-waiting="w2"]');
      await page.click('[data-confirm-remove-waiting="w2"]');
      await page.waitForFunction(() => !document.getElementById('slot-dialog').open);
      assert.deepEqual(await alerts(page), [['success', 'Customer removed from waiting list']]);
      assert.deepEqual((await tableRows(page)).map((row) => row[0]),
        ['Kamal Fernando 0719876543', 'Nimali Silva 0771234567']);
      assert.deepEqual((await storedWaitlist(host)).map((entry) => entry.id), ['w1', 'w3']);
      assert.deepEqual(problems, []);
    }, { document: waitingDocument() });

  browser.test('a refused save keeps the question open with its button enabled again, and the customer',
    async ({ host, openWindow }) => {
      const { page } = await openWaitingList(openWindow);
      await page.evaluate(() => {
        window.desktop.save = () => Promise.reject(new Error('Storage limit exceeded'));
      });
      await page.click('[data-remove-waiting="w1"]');
      await page.click('[data-confirm-remove-waiting="w1"]');
      await page.waitForFunction(() => document.querySelector('#toast .app-alert'));
      assert.deepEqual(await alerts(page), [['error', 'Could not save. Your changes were not applied.']]);
      assert.equal(await page.isDisabled('[data-confirm-remove-waiting="w1"]'), false);
      assert.equal((await slotDialog(page)).title, 'Remove from waiting list?');
      assert.equal((await storedWaitlist(host)).length, 3);
      await page.keyboard.press('Escape');
      assert.equal(await slotDialog(page), null);
      assert.equal((await tableRows(page)).length, 3);
    }, { document: waitingDocument() });
});

describe('the slot dialog', () => {
  browser.test('shows the slots found for the customer, searches again from another day, and says when none fit',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWaitingList(openWindow);
      await page.click('[data-find-waiting="w1"]');
      // Searched from today in the page's document: Asha's free times only.
      assert.deepEqual(await slotDialog(page), {
        eyebrow: 'MAKE ROOM FOR A VISIT', title: 'Find a slot for Nimali Silva',
        line: '45 minutes · Haircut. Searching the next 60 days, using opening hours when enforced (otherwise 09:00–18:00).',
        choices: [
          `${TOMORROW} · 10:00 Asha Perera · Review booking →`,
          `${TOMORROW} · 10:15 Asha Perera · Review booking →`,
          `${dayFrom(FIXED_TODAY, 2)} · 09:00 Asha Perera · Review booking →`,
        ],
        none: null, buttons: [],
      });
      assert.deepEqual(await page.evaluate(() => offeredSlots.map(({ entry, slot }) => [entry.id, slot.time])),
        [['w1', '10:00'], ['w1', '10:15'], ['w1', '09:00']]);
      const field = '#slot-search-date';
      assert.deepEqual(await page.$eval(field, (input) => [input.value, input.min, input.dataset.waitingId,
        input.closest('label').textContent.trim()]), [FIXED_TODAY, FIXED_TODAY, 'w1', 'Search from another day']);
      await photograph(page, screenshot, 'slot-search');

      // Another day searches again (Asha is away from then on) and keeps the field.
      await page.fill(field, dayFrom(FIXED_TODAY, 5));
      await page.waitForFunction(() => document.querySelector('#slot-dialog .slot-none'));
      const none = await slotDialog(page);
      assert.deepEqual([none.none, none.choices], [NO_SLOTS, []]);
      assert.deepEqual(await page.evaluate(() => offeredSlots), []);
      assert.equal(await page.$eval(field, (input) => [input.value, document.activeElement === input].join()),
        `${dayFrom(FIXED_TODAY, 5)},true`);
      // An earlier day is ignored: a search from it would find tomorrow's slots again.
      await page.fill(field, dayFrom(FIXED_TODAY, -1));
      const ignored = await slotDialog(page);
      assert.deepEqual([ignored.none, ignored.choices], [NO_SLOTS, []]);
      assert.deepEqual(await page.evaluate(() => offeredSlots), []);
      await photograph(page, screenshot, 'slot-search-none');

      await page.click('#slot-dialog [data-close-slots]');
      assert.equal(await slotDialog(page), null);
      assert.deepEqual(problems, []);
    }, { document: busyAshaDocument() });

  browser.test('a hostile name stays text in the dialog\'s title',
    async ({ openWindow }) => {
      const { page } = await openWaitingList(openWindow);
      await page.click('[data-find-waiting="w2"]');
      assert.equal((await slotDialog(page)).title, `Find a slot for ${HOSTILE_NAME}`);
      assert.equal(await page.$$eval('#slot-dialog img', (images) => images.length), 0);
    }, { document: waitingDocument() });

  browser.test('a freed slot is offered to the customers it fits; "Decide later" closes; no fit only says so',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWaitingList(openWindow);
      const FREED = { date: TOMORROW, time: '10:00', staff: 's2', duration: 45 };
      // Nimali (for Asha) and Kamal (anyone) fit Asha's 45 minutes tomorrow; the
      // hostile name's colour is longer and wanted from a later day.
      await page.evaluate((slot) => offerWaitingSlot(slot), FREED);
      assert.deepEqual(await slotDialog(page), {
        eyebrow: 'A SLOT JUST OPENED', title: 'Offer this time to a waiting customer',
        line: `${TOMORROW} · 10:00 · Asha Perera`,
        choices: ['Nimali Silva Haircut · 45 min · Review booking →', 'Kamal Fernando Haircut · 45 min · Review booking →'],
        none: null, buttons: ['Decide later'],
      });
      assert.deepEqual(await page.evaluate(() => offeredSlots.map(({ entry, slot }) => [entry.id, slot])), [
        ['w1', { date: TOMORROW, time: '10:00', staff: 's2' }],
        ['w3', { date: TOMORROW, time: '10:00', staff: 's2' }],
      ]);
      await photograph(page, screenshot, 'slot-offer');
      await page.click('#slot-dialog >> text=Decide later');
      assert.equal(await slotDialog(page), null);

      // The owner's 09:00 tomorrow is Kamal's own booking; Nimali wants Asha.
      await page.evaluate((slot) => offerWaitingSlot({ ...slot, time: '09:00', staff: 's1' }), FREED);
      assert.equal(await slotDialog(page), null);
      assert.deepEqual(await alerts(page), [['info', SLOT_CANCELLED]]);

      // The fit follows the document as it is now: its shop hours, then its
      // employees' time off, leave the slot that fitted before to nobody.
      const changes = [
        { settings: { enforceHours: true,
          hours: Array.from({ length: 7 }, () => ({ closed: false, open: '09:00', close: '10:30' })) } },
        { settings: { enforceHours: false },
          availability: {
            useBusinessHours: false, bufferMinutes: 0,
            days: Array.from({ length: 7 }, () => ({ closed: false, open: '09:00', close: '18:00' })),
            timeOff: [{ id: 't1', startDate: TOMORROW, endDate: TOMORROW, startTime: '', endTime: '', reason: '' }],
          } },
      ];
      for (const [index, change] of changes.entries()) {
        const saved = await page.evaluate(async ({ settings, availability }) => {
          const copy = structuredClone(db);
          Object.assign(copy.settings, settings);
          if (availability) copy.staff.find((employee) => employee.id === 's2').availability = availability;
          const answer = await persist(copy);
          for (const alert of document.querySelectorAll('#toast .app-alert')) alert.remove();
          return answer;
        }, change);
        assert.equal(saved, true, `change ${index}`);
        await page.evaluate((slot) => offerWaitingSlot(slot), FREED);
        assert.equal(await slotDialog(page), null, `change ${index}`);
        assert.deepEqual(await alerts(page), [['info', SLOT_CANCELLED]], `change ${index}`);
      }
      assert.deepEqual(problems, []);
    }, { document: waitingDocument() });

  browser.test('with nobody waiting a freed slot shows nothing at all',
    async ({ openWindow }) => {
      const { page, problems } = await openWaitingList(openWindow);
      await page.evaluate(() => offerWaitingSlot({ date: '2025-06-13', time: '10:00', staff: 's1', duration: 30 }));
      assert.equal(await slotDialog(page), null);
      assert.deepEqual(await alerts(page), []);
      assert.deepEqual(problems, []);
    }, { document: new BookingDocument().service({ name: 'Haircut' }).build() });
});

describe('saving a waiting customer', () => {
  const GOOD = {
    id: '', waitingEntryId: '', client: 'Sara Jayasuriya', contact: '0765554433', email: '', nic: '199012345678',
    gender: 'female', addressLine1: '', addressLine2: '', city: '', postalCode: '', service: 'Haircut',
    staff: '', date: TOMORROW, duration: '45', price: '2500', notes: '',
  };
  const REFUSALS = [
    { name: 'a form that edits a booking', values: { id: 'a1' }, message: STALE_ENTRY },
    { name: 'an entry removed meanwhile', values: { waitingEntryId: 'gone' }, message: STALE_ENTRY },
    { name: 'a blank name', values: { client: '   ' }, message: INVALID_PREFERENCES },
    { name: 'a service that does not exist', values: { service: 'Massage' }, message: INVALID_PREFERENCES },
    { name: 'no date', values: { date: '' }, message: INVALID_PREFERENCES },
    { name: 'a date that is no day', values: { date: '2025-02-30' }, message: INVALID_PREFERENCES },
    { name: 'yesterday', values: { date: dayFrom(FIXED_TODAY, -1) }, message: INVALID_PREFERENCES },
    { name: 'yesterday for an entry available from another day', values: { waitingEntryId: 'w1',
      date: dayFrom(FIXED_TODAY, -1) }, message: INVALID_PREFERENCES },
    { name: 'a duration of 4 minutes', values: { duration: '4' }, message: INVALID_PREFERENCES },
    { name: 'a duration of 481 minutes', values: { duration: '481' }, message: INVALID_PREFERENCES },
    { name: 'a part minute', values: { duration: '30.5' }, message: INVALID_PREFERENCES },
    { name: 'no price', values: { price: '' }, message: INVALID_PREFERENCES },
    { name: 'a negative price', values: { price: '-1' }, message: INVALID_PREFERENCES },
    { name: 'an employee who does not exist', values: { staff: 's9' }, message: INVALID_PREFERENCES },
  ];

  browser.test('each refusal shows its text in the dialog\'s error line and saves nothing',
    async ({ openWindow }) => {
      const { page, problems } = await openWaitingList(openWindow);
      // Before the appointment dialog is built, a bare form and error line stand in for it.
      await page.evaluate(() => {
        const modal = document.getElementById('modal');
        if (!document.getElementById('appointment-form')) {
          modal.insertAdjacentHTML('beforeend', '<form id="appointment-form"></form><p id="form-error"></p>');
        }
        window.savesSent = 0;
        const save = window.desktop.save;
        window.desktop.save = (...args) => { window.savesSent += 1; return save(...args); };
      });
      for (const { name, values, message } of REFUSALS) {
        const outcome = await page.evaluate(async (given) => {
          document.getElementById('form-error').textContent = '';
          const before = db;
          const answer = await saveWaitingFromAppointment(given);
          return { answer, error: document.getElementById('form-error').textContent, same: db === before };
        }, { ...GOOD, ...values });
        assert.deepEqual(outcome, { answer: false, error: message, same: true }, name);
      }
      assert.equal(await page.evaluate(() => window.savesSent), 0);
      assert.deepEqual(problems, []);
    }, { document: waitingDocument() });
});

// These need the appointment dialog and the booking rules as well.
describe('through the appointment dialog and the booking rules', () => {
  async function fillField(page, name, value) {
    const field = page.locator(`#appointment-form [name="${name}"]`);
    if (await field.evaluate((element) => element.tagName === 'SELECT')) await field.selectOption(value);
    else await field.fill(value);
  }

  const formValue = (page, name) => page.$eval(`#appointment-form [name="${name}"]`, (field) => field.value);

  browser.test('a customer is added, edited, found a slot, booked, and gone from the list in the same save',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWaitingList(openWindow);
      await page.click('[data-add-waiting]');
      assert.equal(await page.evaluate(() => document.getElementById('modal').open), true);
      await fillField(page, 'client', 'Sara Jayasuriya');
      await fillField(page, 'contact', '0765554433');
      await fillField(page, 'nic', '199012345678');
      await fillField(page, 'gender', 'female');
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      assert.equal(await page.evaluate(() => appointmentDestination()), 'waiting');
      await fillField(page, 'service', 'Haircut');
      // Past the field's own earliest day, the save's rule still refuses it.
      await page.$eval('#appointment-form [name="date"]', (field) => { field.min = ''; });
      await fillField(page, 'date', dayFrom(FIXED_TODAY, -1));
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      assert.equal(await page.textContent('#form-error'), INVALID_PREFERENCES);
      await fillField(page, 'date', TOMORROW);
      await fillField(page, 'notes', 'Afternoons');
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await page.waitForFunction(() => !document.getElementById('modal').open);
      assert.deepEqual(await alerts(page), [['success', 'Customer added to waiting list']]);
      const added = (await storedWaitlist(host)).find((entry) => entry.client === 'Sara Jayasuriya');
      assert.deepEqual(
        [added.phone, added.contact, added.service, added.staff, added.duration, added.earliestDate, added.notes],
        ['0765554433', '0765554433', 'Haircut', '', 45, TOMORROW, 'Afternoons']);
      assert.match(added.createdAt, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
      assert.ok(added.clientId, 'the new customer became a client');

      await page.click(`[data-edit-waiting="${added.id}"]`);
      assert.deepEqual([await formValue(page, 'waitingEntryId'), await formValue(page, 'client'),
        await formValue(page, 'date'), await formValue(page, 'staff'), await page.textContent('#modal-title')],
      [added.id, 'Sara Jayasuriya', TOMORROW, '', 'Edit waiting customer']);
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await fillField(page, 'staff', 's2');
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await page.waitForFunction(() => !document.getElementById('modal').open);
      assert.equal((await alerts(page)).at(-1)[1], 'Waiting customer updated');
      const edited = (await storedWaitlist(host)).find((entry) => entry.id === added.id);
      assert.deepEqual([edited.staff, edited.createdAt], ['s2', added.createdAt]);

      // Asha is free tomorrow from 09:00 (Kamal's visit is the owner's).
      await page.click(`[data-find-waiting="${added.id}"]`);
      const found = await slotDialog(page);
      assert.equal(found.choices.length, 6);
      assert.equal(found.choices[0], `${TOMORROW} · 09:00 Asha Perera · Review booking →`);
      await photograph(page, screenshot, 'slot-search-real');
      await page.click('#slot-dialog [data-pick-slot="0"]');
      assert.equal(await slotDialog(page), null);
      assert.deepEqual([await page.textContent('#modal-title'), await page.textContent('#customer-scan-status'),
        await formValue(page, 'client'), await formValue(page, 'date'), await formValue(page, 'time'),
        await formValue(page, 'staff'), await formValue(page, 'duration'), await formValue(page, 'status'),
        await formValue(page, 'notes'), await page.evaluate(() => bookingFromWaitingId)],
      ['Book waiting customer',
        'Review the slot and save. This customer stays in the queue until the booking is saved.',
        'Sara Jayasuriya', TOMORROW, '09:00', 's2', '45', 'Confirmed', 'Afternoons', added.id]);

      // Closing the dialog keeps the customer waiting.
      await page.keyboard.press('Escape');
      assert.equal((await storedWaitlist(host)).some((entry) => entry.id === added.id), true);

      await page.click(`[data-find-waiting="${added.id}"]`);
      await page.click('#slot-dialog [data-pick-slot="0"]');
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await page.waitForFunction(() => !document.getElementById('modal').open);
      const stored = (await host.invoke('main', 'load_bookings')).value;
      assert.equal(stored.waitlist.some((entry) => entry.id === added.id), false);
      assert.equal(stored.appointments.filter((booking) => booking.client === 'Sara Jayasuriya'
        && booking.date === TOMORROW && booking.time === '09:00' && booking.staff === 's2').length, 1);
      await page.evaluate(() => navigate('Waiting list'));
      assert.equal((await tableRows(page)).some((row) => row[0].startsWith('Sara')), false);
      assert.deepEqual(problems, []);
    }, { document: waitingDocument() });

  const pastEntry = waitingDocument();
  pastEntry.waitlist[0].earliestDate = dayFrom(FIXED_TODAY, -2);

  browser.test('an entry available from a day now past saves while that day is unchanged',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWaitingList(openWindow);
      await page.click('[data-edit-waiting="w1"]');
      assert.deepEqual([await formValue(page, 'date'), await page.$eval('#appointment-form [name="date"]',
        (field) => field.min)], [dayFrom(FIXED_TODAY, -2), dayFrom(FIXED_TODAY, -2)]);
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await fillField(page, 'notes', 'Still keen');
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await page.waitForFunction(() => !document.getElementById('modal').open);
      assert.deepEqual(await alerts(page), [['success', 'Waiting customer updated']]);
      const [saved] = (await storedWaitlist(host)).filter((entry) => entry.id === 'w1');
      assert.deepEqual([saved.earliestDate, saved.notes, saved.staff, saved.createdAt],
        [dayFrom(FIXED_TODAY, -2), 'Still keen', 's2', '2025-06-10T15:30:00.000Z']);
      assert.deepEqual(problems, []);
    }, { document: pastEntry });

  browser.test('an entry removed while its form is open is refused as no longer available',
    async ({ openWindow }) => {
      const { page } = await openWaitingList(openWindow);
      await page.click('[data-edit-waiting="w1"]');
      await page.evaluate(async () => {
        const copy = structuredClone(db);
        copy.waitlist = copy.waitlist.filter((entry) => entry.id !== 'w1');
        await persist(copy);
      });
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      await page.evaluate(() => document.getElementById('appointment-form').requestSubmit());
      assert.equal(await page.textContent('#form-error'), STALE_ENTRY);
      assert.equal(await page.evaluate(() => document.getElementById('modal').open), true);
    }, { document: waitingDocument() });

  browser.test('cancelling a booking that fits a waiting customer offers the slot',
    async ({ openWindow }) => {
      const { page, problems } = await openWaitingList(openWindow);
      // Kamal's 09:00 visit tomorrow is the owner's; Kamal's own entry takes anyone.
      await page.evaluate(() => navigate('Appointments'));
      await page.selectOption('[data-booking-status="a1"]', 'Cancelled');
      await page.waitForFunction(() => document.getElementById('slot-dialog')?.open);
      const offer = await slotDialog(page);
      assert.equal(offer.title, 'Offer this time to a waiting customer');
      assert.equal(offer.line, `${TOMORROW} · 09:00 · Workspace owner`);
      assert.deepEqual(offer.choices, ['Kamal Fernando Haircut · 45 min · Review booking →']);
      assert.deepEqual(problems, []);
    }, { document: waitingDocument() });
});
