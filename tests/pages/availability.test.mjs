// The availability editor in the browser against the real core: opening it
// for an employee without availability, the business hours and custom days,
// a day that is not worked, time off rows, the schedule rules' refusals, the
// refusal to break upcoming bookings (counting all, naming three), a booking
// that already started today, a booking confirmed by a save still on its way
// when the change was made, a refusal of the core itself, and closing
// without saving. Screenshots of both themes at 1440 and 600 pixels go to
// the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_NOW, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { holdAQuickStatusChange, releaseSaves } from './support/saves.mjs';
import { openWorkspace, scrollsSideways, useTheme } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const DAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const SAVED = 'Employee availability saved';
const SAVE_FAILED = 'Could not save availability. Please try again.';
const BAD_WEEK = 'Set seven working days and a booking gap between 0 and 120 minutes.';
const BAD_DAY = 'Each working day needs a start time before its finish time.';
const BAD_BREAK = 'Each break must start and end inside the working hours.';
const BAD_OFF_DATES = 'Time off needs a valid start and end date.';
const BAD_OFF_TIMES = 'Time off must finish after it starts, or leave both times empty for full days.';

// The shop: closed on Sunday, 10:00–16:00 on Saturday, 09:00–18:00 otherwise.
const SHOP_HOURS = DAY_NAMES.map((_, index) => ({
  closed: index === 0, open: index === 6 ? '10:00' : '09:00', close: index === 6 ? '16:00' : '18:00',
}));
const SHOP_DAYS = SHOP_HOURS.map((day) => ({ ...day, breakStart: '', breakEnd: '' }));

// Kamal keeps his own hours: 08:00–17:00 with a lunch break, Tuesday
// 11:00–15:00, Sunday off, and a 10-minute gap.
const KAMAL_DAYS = DAY_NAMES.map((_, index) => ({
  closed: index === 0, open: index === 2 ? '11:00' : '08:00', close: index === 2 ? '15:00' : '17:00',
  breakStart: '12:00', breakEnd: '13:00',
}));
// How any day that is not worked is saved from custom hours.
const NOT_WORKED = { closed: true, open: '09:00', close: '18:00', breakStart: '', breakEnd: '' };
const KAMAL = { useBusinessHours: false, days: KAMAL_DAYS, bufferMinutes: 10, timeOff: [] };

// s2 Asha Perera (no availability), s3 Kamal Silva (own hours), s4 a name
// that looks like markup. `more` may add to the builder.
function availabilityDocument(more = (builder) => builder) {
  const document = more(new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .employee({ name: 'Kamal Silva', availability: KAMAL })
    .employee({ name: HOSTILE_NAME })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva' })
    .client({ name: 'Ravi Fernando' })
    .client({ name: 'Sunil Perera' })
    .client({ name: 'Dilan Jayasuriya' }))
    .build();
  document.settings.hours = SHOP_HOURS;
  return document;
}

async function openEditor(openWindow, id, width = 1440) {
  const opened = await openWorkspace(openWindow);
  await opened.page.setViewportSize({ width, height: 900 });
  await opened.page.evaluate((employee) => openEmployeeAvailability(employee), id);
  await opened.page.waitForFunction(() => availabilityDialog.open);
  return opened;
}

// Each day row as [name, working, [start, finish, break from, break until],
// which of its five fields are enabled].
const dayRows = (page) => page.$$eval('#availability-dialog [data-availability-day]', (rows) => rows.map((row) => {
  const inputs = [...row.querySelectorAll('input')];
  return [row.querySelector('.availability-day-name').textContent.trim(), inputs[0].checked,
    inputs.slice(1).map((input) => input.value), inputs.map((input) => !input.disabled)];
}));

// Each time off row as [id, from date, until date, from time, until time, reason].
const timeOffRows = (page) => page.$$eval('#availability-dialog [data-time-off]', (rows) => rows.map((row) =>
  [row.dataset.timeOff, ...[...row.querySelectorAll('input')].map((input) => input.value)]));

const errorLine = (page) => page.textContent('#availability-error');

const alerts = (page) => page.$$eval('#toast .app-alert', (shown) =>
  shown.map((alert) => [alert.dataset.kind, alert.querySelector('.app-alert-message').textContent]));

// Saves `document` as it was a week ago, when its past bookings were still to
// come (the core refuses a new booking dated before today).
async function saveAWeekAgo(host, document) {
  await host.setClock({ now: `${dayFrom(FIXED_TODAY, -7)}T09:00:00` });
  const saved = await host.invoke('main', 'save_bookings', { data: document });
  assert.equal(saved.ok, true, saved.error);
  await host.setClock({ now: FIXED_NOW });
}

async function storedEmployee(host, id) {
  const answer = await host.invoke('main', 'load_bookings');
  assert.equal(answer.ok, true, answer.error);
  return answer.value.staff.find((employee) => employee.id === id);
}

async function save(page) {
  await page.click('#availability-dialog [type="submit"]');
  await page.waitForFunction(() => !availabilityDialog.open);
}

// Submits and waits for the error line; the dialog stays open.
async function refusedSave(page) {
  await page.evaluate(() => { document.getElementById('availability-error').textContent = ''; });
  await page.click('#availability-dialog [type="submit"]');
  await page.waitForFunction(() => document.getElementById('availability-error')?.textContent);
  assert.equal(await page.evaluate(() => availabilityDialog.open), true);
  return errorLine(page);
}

async function photograph(page, screenshot, name) {
  for (const width of [1440, 600]) {
    await page.setViewportSize({ width, height: 900 });
    for (const theme of ['light', 'dark']) {
      await useTheme(page, theme);
      assert.equal(await scrollsSideways(page), false, `${name} at ${width} in ${theme}`);
      const sideways = await page.$eval('#availability-dialog', (dialog) => dialog.scrollWidth > dialog.clientWidth);
      assert.equal(sideways, false, `${name} scrolls sideways inside at ${width} in ${theme}`);
      await page.$eval('#availability-dialog', (dialog) => { dialog.scrollTop = 0; });
      await screenshot(page, `${name}-${width}-${theme}-top`);
      await page.$eval('#availability-dialog', (dialog) => { dialog.scrollTop = dialog.scrollHeight; });
      await screenshot(page, `${name}-${width}-${theme}-bottom`);
    }
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.evaluate(() => applyTheme('light'));
}

const browser = useBrowser();

describe('opening the availability editor', () => {
  browser.test('an employee without availability gets the shop hours, ticked and disabled; saved unchanged they follow the shop',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      // The Employees page's "Availability" buttons carry the employee's id.
      await page.evaluate(() => {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.employeeAvailability = 's4';
        button.textContent = 'Availability';
        document.getElementById('content').append(button);
      });
      await page.click('[data-employee-availability="s4"]');
      await page.waitForFunction(() => availabilityDialog.open);

      const head = await page.evaluate(() => {
        const dialog = availabilityDialog;
        const text = (selector) => dialog.querySelector(selector)?.textContent.replace(/\s+/g, ' ').trim();
        return {
          labelledBy: dialog.querySelector(`#${dialog.getAttribute('aria-labelledby')}`)?.textContent,
          eyebrow: text('.eyebrow'),
          subtitle: text('.availability-subtitle'),
          nameUntranslated: dialog.querySelector('.availability-subtitle [translate="no"]')?.textContent,
          close: [dialog.querySelector('.availability-head [data-close-availability]').textContent,
            dialog.querySelector('.availability-head [data-close-availability]').getAttribute('aria-label')],
          intro: [text('.availability-intro-title'), text('.availability-intro-text'),
            Boolean(dialog.querySelector('.availability-intro svg'))],
          inherit: [text('.availability-inherit-choice'), text('.availability-inherit .field-hint')],
          buffer: [text('.availability-buffer label'), ...['type', 'min', 'max', 'step', 'value']
            .map((name) => dialog.querySelector('[name="buffer"]').getAttribute(name)),
          dialog.querySelector('[name="buffer"]').required],
          timeOff: [text('.availability-time-off h3'), text('.availability-off-head .field-hint'),
            text('[data-add-time-off]'), text('.availability-off-empty')],
          error: [dialog.querySelector('#availability-error').getAttribute('role'), text('#availability-error')],
          buttons: [...dialog.querySelectorAll('.availability-footer button')].map((button) =>
            [button.type, button.textContent.trim(), button.hasAttribute('data-close-availability')]),
          timeLabels: [...dialog.querySelectorAll('[data-availability-day="1"] .availability-time span')]
            .map((label) => label.textContent),
          fieldNames: [...dialog.querySelectorAll('[data-availability-day="3"] input')].map((input) => input.name),
          businessClass: dialog.querySelector('.availability-days').classList.contains('uses-business-hours'),
          images: dialog.querySelectorAll('img').length,
        };
      });
      assert.deepEqual(head, {
        labelledBy: 'Employee availability',
        eyebrow: 'A LITTLE ROOM BETWEEN VISITS',
        subtitle: `${HOSTILE_NAME} · Working hours, breaks & time off`,
        nameUntranslated: HOSTILE_NAME,
        close: ['×', 'Close'],
        intro: ['Plan a comfortable working day',
          'Existing bookings stay in place. Reschedule conflicting upcoming bookings before changing availability.', true],
        inherit: ['Use the business opening hours',
          'This follows the weekly hours in Settings, including closed days. Choose custom hours to add employee breaks. Leave both break fields empty for no break.'],
        buffer: ['Time between bookings Minutes to prepare for the next customer', 'number', '0', '120', '1', '0', true],
        timeOff: ['Time off', 'Full-day leave or a recurring daily time range across the selected dates.',
          '+ Add time off', 'No time off added. Leave both time fields empty for full days.'],
        error: ['alert', ''],
        buttons: [['button', 'Cancel', true], ['submit', 'Save availability →', false]],
        timeLabels: ['Start', 'Finish', 'Break from', 'Break until'],
        fieldNames: ['working-3', 'from-3', 'to-3', 'break-from-3', 'break-to-3'],
        businessClass: true,
        images: 0,
      });
      assert.equal(await page.isChecked('[name="inherit"]'), true);
      const closed = [false, false, false, false, false];
      assert.deepEqual(await dayRows(page), SHOP_HOURS.map((day, index) =>
        [DAY_NAMES[index], !day.closed, [day.open, day.close, '', ''], closed]));
      await photograph(page, screenshot, 'business-hours');

      await save(page);
      assert.deepEqual(await alerts(page), [['success', SAVED]]);
      assert.deepEqual((await storedEmployee(host, 's4')).availability,
        { useBusinessHours: true, days: SHOP_DAYS, bufferMinutes: 0, timeOff: [] });
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });

  browser.test('opens only for an employee that exists; Cancel, × and Escape close it and drop the draft',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.evaluate(() => openEmployeeAvailability('nobody'));
      assert.equal(await page.evaluate(() => availabilityDialog.open), false);

      for (const close of ['.availability-footer [data-close-availability]', '.availability-head [data-close-availability]',
        'Escape']) {
        await page.evaluate(() => openEmployeeAvailability('s3'));
        await page.fill('[name="buffer"]', '45');
        await page.click('[data-add-time-off]');
        if (close === 'Escape') await page.keyboard.press('Escape');
        else await page.click(close);
        await page.waitForFunction(() => !availabilityDialog.open && availabilityDraft === null);
        assert.deepEqual(await page.evaluate(() => [availabilityEmployeeId, availabilityDialog.childElementCount]),
          ['', 0], close);
      }
      await page.evaluate(() => openEmployeeAvailability('s3'));
      assert.equal(await page.inputValue('[name="buffer"]'), '10');
      assert.deepEqual(await timeOffRows(page), []);
      assert.deepEqual((await storedEmployee(host, 's3')).availability, KAMAL);
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });
});

describe('working days', () => {
  browser.test('unticking starts custom days from the shop hours; ticking and unticking again brings back the days typed',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEditor(openWindow, 's2');
      await page.click('[name="inherit"]');
      assert.equal(await page.isChecked('[name="inherit"]'), false);
      assert.equal(await page.$eval('.availability-days', (days) => days.classList.contains('uses-business-hours')), false);
      const open = [true, true, true, true, true];
      const dayOff = [true, false, false, false, false];
      assert.deepEqual(await dayRows(page), SHOP_HOURS.map((day, index) =>
        [DAY_NAMES[index], !day.closed, [day.open, day.close, '', ''], day.closed ? dayOff : open]));

      // Sunday's box enables its times; Monday gets later hours and a break.
      await page.check('[name="working-0"]');
      assert.equal(await page.isEnabled('[name="from-0"]'), true);
      await page.fill('[name="from-1"]', '10:00');
      await page.fill('[name="break-from-1"]', '13:00');
      await page.fill('[name="break-to-1"]', '14:00');

      await page.click('[name="inherit"]');
      const business = await dayRows(page);
      assert.deepEqual(business[1], ['Monday', true, ['09:00', '18:00', '', ''], [false, false, false, false, false]]);
      assert.deepEqual(business[0][1], false, 'the shop is closed on Sunday');

      await page.click('[name="inherit"]');
      const custom = await dayRows(page);
      assert.deepEqual(custom[0], ['Sunday', true, ['09:00', '18:00', '', ''], open]);
      assert.deepEqual(custom[1], ['Monday', true, ['10:00', '18:00', '13:00', '14:00'], open]);

      await save(page);
      const stored = (await storedEmployee(host, 's2')).availability;
      assert.equal(stored.useBusinessHours, false);
      assert.deepEqual(stored.days.slice(0, 3), [
        { closed: false, open: '09:00', close: '18:00', breakStart: '', breakEnd: '' },
        { closed: false, open: '10:00', close: '18:00', breakStart: '13:00', breakEnd: '14:00' },
        { closed: false, open: '09:00', close: '18:00', breakStart: '', breakEnd: '' },
      ]);
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });

  browser.test('a custom day that is not worked is saved as closed, 09:00 to 18:00, without a break',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEditor(openWindow, 's3');
      assert.deepEqual((await dayRows(page))[2],
        ['Tuesday', true, ['11:00', '15:00', '12:00', '13:00'], [true, true, true, true, true]]);
      await page.uncheck('[name="working-2"]');
      assert.deepEqual((await dayRows(page))[2][3], [true, false, false, false, false]);
      await save(page);
      const stored = (await storedEmployee(host, 's3')).availability;
      // Sunday was not worked before either: it is read back the same way.
      assert.deepEqual(stored.days, KAMAL_DAYS.map((day, index) => (index === 0 || index === 2 ? NOT_WORKED : day)));
      assert.deepEqual([stored.useBusinessHours, stored.bufferMinutes, stored.timeOff], [false, 10, []]);
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });

  browser.test('an inconsistent week is refused with the rule\'s own words and nothing is saved',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEditor(openWindow, 's3');
      const cases = [
        ['an empty gap', [['buffer', '']], BAD_WEEK],
        ['a gap over 120 minutes', [['buffer', '121']], BAD_WEEK],
        ['a gap that is not whole', [['buffer', '7.5']], BAD_WEEK],
        ['a day finishing before it starts', [['from-3', '17:30'], ['to-3', '09:00']], BAD_DAY],
        ['a break starting before the day', [['break-from-4', '07:00']], BAD_BREAK],
        ['a break with one end only', [['break-to-5', '']], BAD_BREAK],
      ];
      for (const [name, fills, message] of cases) {
        await page.evaluate(() => openEmployeeAvailability('s3'));
        for (const [field, value] of fills) await page.fill(`[name="${field}"]`, value);
        assert.equal(await refusedSave(page), message, name);
        assert.equal(await page.isEnabled('#availability-dialog [type="submit"]'), true, name);
      }
      assert.deepEqual((await storedEmployee(host, 's3')).availability, KAMAL);
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });
});

describe('time off', () => {
  browser.test('two rows added in a row start today; removing one keeps the other\'s edits; the rows are saved in order',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEditor(openWindow, 's3');
      await page.click('[data-add-time-off]');
      await page.click('[data-add-time-off]');
      const rows = await timeOffRows(page);
      assert.deepEqual(rows.map((row) => row.slice(1)), [
        [FIXED_TODAY, FIXED_TODAY, '', '', ''], [FIXED_TODAY, FIXED_TODAY, '', '', '']]);
      assert.notEqual(rows[0][0], rows[1][0]);
      const [first, second] = rows.map((row) => row[0]);
      assert.equal(await page.getAttribute(`[data-time-off="${first}"] [name="off-reason"]`, 'placeholder'),
        'e.g. Annual leave');
      assert.equal(await page.getAttribute(`[data-time-off="${first}"] [name="off-reason"]`, 'maxlength'), '120');
      assert.deepEqual(await page.$$eval(`[data-time-off="${first}"] label span`, (labels) =>
        labels.map((label) => label.textContent)), ['From date', 'Until date', 'From time', 'Until time', 'Reason (optional)']);

      const nextWeek = dayFrom(FIXED_TODAY, 7);
      await page.fill(`[data-time-off="${second}"] [name="off-to"]`, nextWeek);
      await page.fill(`[data-time-off="${second}"] [name="off-start"]`, '13:00');
      await page.fill(`[data-time-off="${second}"] [name="off-end"]`, '15:30');
      await page.fill(`[data-time-off="${second}"] [name="off-reason"]`, '  Dentist  ');
      await page.fill('[name="buffer"]', '25');
      await page.click(`[data-remove-time-off="${first}"]`);
      assert.deepEqual(await timeOffRows(page), [[second, FIXED_TODAY, nextWeek, '13:00', '15:30', 'Dentist']]);
      assert.equal(await page.inputValue('[name="buffer"]'), '25', 'the other fields stay as typed');

      await page.click('[data-add-time-off]');
      const third = (await timeOffRows(page))[1][0];
      await page.fill(`[data-time-off="${third}"] [name="off-from"]`, dayFrom(FIXED_TODAY, 30));
      await page.fill(`[data-time-off="${third}"] [name="off-to"]`, dayFrom(FIXED_TODAY, 31));
      await save(page);
      assert.deepEqual((await storedEmployee(host, 's3')).availability, {
        ...KAMAL,
        days: KAMAL_DAYS.map((day, index) => (index === 0 ? NOT_WORKED : day)),
        bufferMinutes: 25,
        timeOff: [
          { id: second, startDate: FIXED_TODAY, endDate: nextWeek, startTime: '13:00', endTime: '15:30', reason: 'Dentist' },
          { id: third, startDate: dayFrom(FIXED_TODAY, 30), endDate: dayFrom(FIXED_TODAY, 31), reason: '' },
        ],
      });
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });

  browser.test('time off without dates, ending before it starts or with one time only is refused',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEditor(openWindow, 's2');
      const cases = [
        ['no start date', [['off-from', '']], BAD_OFF_DATES],
        ['ending before it starts', [['off-to', dayFrom(FIXED_TODAY, -1)]], BAD_OFF_DATES],
        ['a start time only', [['off-start', '10:00']], BAD_OFF_TIMES],
        ['times the wrong way round', [['off-start', '15:00'], ['off-end', '14:00']], BAD_OFF_TIMES],
      ];
      for (const [name, fills, message] of cases) {
        await page.evaluate(() => openEmployeeAvailability('s2'));
        await page.click('[data-add-time-off]');
        for (const [field, value] of fills) await page.fill(`[data-time-off] [name="${field}"]`, value);
        assert.equal(await refusedSave(page), message, name);
      }
      assert.equal((await storedEmployee(host, 's2')).availability ?? null, null);
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });
});

describe('upcoming bookings', () => {
  // Four upcoming bookings of Kamal's, out of date order in the document,
  // among bookings that never block: cancelled, completed, in the past, and
  // another employee's.
  const crowded = availabilityDocument((builder) => builder
    .appointment({ client: 'Ravi Fernando', service: 'Haircut', employee: 'Kamal Silva', inDays: 4, time: '10:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Kamal Silva', inDays: 1, time: '09:00', status: 'Cancelled' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Kamal Silva', inDays: 1, time: '14:00', status: 'Pending' })
    .appointment({ client: 'Sunil Perera', service: 'Haircut', employee: 'Kamal Silva', inDays: 2, time: '15:15' })
    .appointment({ client: 'Dilan Jayasuriya', service: 'Haircut', employee: 'Kamal Silva', inDays: 1, time: '11:00', status: 'Completed' })
    .appointment({ client: 'Dilan Jayasuriya', service: 'Haircut', employee: 'Kamal Silva', inDays: -2, time: '11:00' })
    .appointment({ client: 'Dilan Jayasuriya', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00' })
    .appointment({ client: 'Dilan Jayasuriya', service: 'Haircut', employee: 'Kamal Silva', inDays: 5, time: '11:00' }));

  browser.test('a change that breaks four upcoming bookings is refused, counting four and naming the first three',
    async ({ host, openWindow, screenshot }) => {
      await saveAWeekAgo(host, crowded);
      const { page, problems } = await openEditor(openWindow, 's3');
      await page.click('[data-add-time-off]');
      await page.fill('[data-time-off] [name="off-from"]', dayFrom(FIXED_TODAY, -3));
      await page.fill('[data-time-off] [name="off-to"]', dayFrom(FIXED_TODAY, 6));
      await page.fill('[data-time-off] [name="off-reason"]', 'Family visit');
      await page.click('[data-add-time-off]');
      // The store gives the bookings back by date; the refusal names them in
      // the order the document holds them.
      assert.equal(await refusedSave(page), `Reschedule 4 upcoming booking(s) first: Nimali Silva · ${dayFrom(FIXED_TODAY, 1)} 14:00; `
        + `Sunil Perera · ${dayFrom(FIXED_TODAY, 2)} 15:15; Ravi Fernando · ${dayFrom(FIXED_TODAY, 4)} 10:00.`);
      await page.evaluate(() => db.appointments.reverse());
      assert.equal(await refusedSave(page), `Reschedule 4 upcoming booking(s) first: Dilan Jayasuriya · ${dayFrom(FIXED_TODAY, 5)} 11:00; `
        + `Ravi Fernando · ${dayFrom(FIXED_TODAY, 4)} 10:00; Sunil Perera · ${dayFrom(FIXED_TODAY, 2)} 15:15.`);
      await page.evaluate(() => db.appointments.reverse());
      assert.equal(await page.isEnabled('#availability-dialog [type="submit"]'), true);
      assert.deepEqual(await alerts(page), []);
      assert.deepEqual((await storedEmployee(host, 's3')).availability, KAMAL);
      await photograph(page, screenshot, 'custom-hours-refused');

      // Time off after the last of them breaks nothing.
      await page.fill('[data-time-off] [name="off-from"]', dayFrom(FIXED_TODAY, 6));
      await page.fill('[data-time-off] [name="off-to"]', dayFrom(FIXED_TODAY, 7));
      await save(page);
      assert.deepEqual(await alerts(page), [['success', SAVED]]);
      assert.equal((await storedEmployee(host, 's3')).availability.timeOff.length, 2);
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('a Confirmed booking earlier today that already started does not block; one later today does',
    async ({ host, openWindow }) => {
      const { page, problems } = await openEditor(openWindow, 's3');
      // Now is 09:00 sharp: the 08:00 booking has started, the 09:00 one
      // starts now and the 11:00 one later.
      await page.fill('[name="from-4"]', '12:30');
      await page.fill('[name="break-from-4"]', '');
      await page.fill('[name="break-to-4"]', '');
      assert.equal(await refusedSave(page), `Reschedule 2 upcoming booking(s) first: Ravi Fernando · ${FIXED_TODAY} 09:00; `
        + `Sunil Perera · ${FIXED_TODAY} 11:00.`);

      // Starting at 08:30 breaks only the booking that already started.
      await page.evaluate(() => openEmployeeAvailability('s3'));
      await page.fill('[name="from-4"]', '08:30');
      await save(page);
      assert.deepEqual(await alerts(page), [['success', SAVED]]);
      assert.equal((await storedEmployee(host, 's3')).availability.days[4].open, '08:30');
      assert.deepEqual(problems, []);
    }, {
      document: availabilityDocument((builder) => builder
        .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Kamal Silva', time: '08:00' })
        .appointment({ client: 'Ravi Fernando', service: 'Haircut', employee: 'Kamal Silva', time: '09:00' })
        .appointment({ client: 'Sunil Perera', service: 'Haircut', employee: 'Kamal Silva', time: '11:00' })),
    });
});

describe('a change made while an earlier save is on its way', () => {
  browser.test('is judged on the document that save left: a booking it confirmed blocks the change, nothing is stored',
    async ({ host, openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      // Nimali's cancelled visit with Kamal tomorrow (a Friday) is booked again.
      await holdAQuickStatusChange(page, 'a1', 'Pending');
      await page.evaluate(() => openEmployeeAvailability('s3'));
      await page.waitForFunction(() => availabilityDialog.open);
      await page.uncheck('[name="working-5"]');
      await page.click('#availability-dialog [type="submit"]');
      await releaseSaves(page);
      await page.waitForFunction(() => document.getElementById('availability-error')?.textContent
        || !availabilityDialog.open);

      assert.equal(await errorLine(page), `Reschedule 1 upcoming booking(s) first: Nimali Silva · ${dayFrom(FIXED_TODAY, 1)} 09:00.`);
      assert.equal(await page.textContent('.availability-error-reason'), '');
      assert.deepEqual([await page.evaluate(() => availabilityDialog.open),
        await page.isEnabled('#availability-dialog [type="submit"]'),
        await page.isChecked('[name="working-5"]')], [true, true, false]);
      assert.deepEqual(await alerts(page), [['success', 'Appointment status updated']]);
      assert.deepEqual((await storedEmployee(host, 's3')).availability, KAMAL);
      assert.equal((await host.invoke('main', 'load_bookings')).value.appointments[0].status, 'Pending');
      assert.deepEqual(problems, []);
    }, {
      document: availabilityDocument((builder) => builder
        .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Kamal Silva', inDays: 1, time: '09:00', status: 'Cancelled' })),
    });
});

describe('a refusal of the core', () => {
  browser.test('reaches the owner: the save alert, the editor\'s own line and the core\'s reason, the dialog still open',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openEditor(openWindow, 's2');
      // More time off than the store keeps: the page's rules let it pass.
      await page.evaluate((today) => {
        availabilityDraft.timeOff = Array.from({ length: 1001 }, (_, index) =>
          ({ id: `t${index}`, startDate: today, endDate: today, startTime: '20:00', endTime: '21:00', reason: '' }));
        drawAvailabilityEditor();
      }, FIXED_TODAY);
      await page.click('#availability-dialog [type="submit"]');
      await page.waitForFunction(() => document.getElementById('availability-error').textContent);
      assert.equal(await errorLine(page), SAVE_FAILED);
      assert.equal(await page.textContent('.availability-error-reason'), 'Invalid time off list');
      assert.deepEqual(await alerts(page), [['error', 'Could not save. Your changes were not applied.']]);
      assert.equal(await page.evaluate(() => availabilityDialog.open), true);
      assert.equal(await page.isEnabled('#availability-dialog [type="submit"]'), true);
      assert.equal((await storedEmployee(host, 's2')).availability ?? null, null);
      assert.equal(await page.evaluate(() => db.staff.find((employee) => employee.id === 's2').availability ?? null), null);
      await page.$eval('#availability-dialog', (dialog) => { dialog.scrollTop = dialog.scrollHeight; });
      await screenshot(page, 'core-refusal');
      assert.deepEqual(problems, []);
    }, { document: availabilityDocument() });
});
