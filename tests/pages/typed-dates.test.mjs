// Every date and month field whose change draws the page again, typed into
// with real keys, one digit at a time: the date is taken whole when the owner
// presses Enter (the focus stays in the field) or Tabs out (the focus goes on
// to the next control), and a date left unfinished goes back to the one in
// force. Nothing is drawn under the keys while the date is being typed.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openWorkspace } from './support/workspace-page.mjs';

function twoBookings() {
  return new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 0, time: '10:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 3, time: '11:00' })
    .build();
}

// [page, field, the page state it sets, keys then Enter and the date they
// make, keys then Tab and theirs, the control Tab goes to]. The chromium
// under test orders a date's parts month, day, year.
const FIELDS = [
  ['Appointments', '#appointment-date-from', 'appointmentDateFrom',
    '03052025', '2025-03-05', '02142025', '2025-02-14', '#appointment-date-to'],
  // To after From: From keeps its date, To takes its own.
  ['Appointments', '#appointment-date-to', '[appointmentDateFrom, appointmentDateTo].join()',
    '03202025', '2025-02-14,2025-03-20', '04012025', '2025-02-14,2025-04-01', '[data-appointment-today]'],
  ['Clients', '#client-date-from', 'clientDateFrom',
    '03052025', '2025-03-05', '01312024', '2024-01-31', '#client-date-to'],
  ['Clients', '#client-date-to', '[clientDateFrom, clientDateTo].join()',
    '03202025', '2024-01-31,2025-03-20', '12012025', '2024-01-31,2025-12-01', '#client-service-filter'],
  // A month's name takes its digits without moving on: → goes to the year.
  ['Reports', '#report-month', 'reportMonth', [...'11', 'ArrowRight', ...'2024'], '2024-11',
    [...'02', 'ArrowRight', ...'2023'], '2023-02', '[data-export-report]'],
  ['Calendar', '#calendar-date', 'calendarAnchor',
    '06152026', '2026-06-15', '09012025', '2025-09-01', '#calendar-employee'],
];

async function typeKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

function inUse(page, selector) {
  return page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);
}

// The focus put into the field afresh, on its first part.
async function enter(page, field, next) {
  await page.focus(next);
  await page.focus(field);
}

// Tab to the field's next control: past its remaining parts and the picker
// button, which chromium gives a Tab stop of its own.
async function tabOut(page, field) {
  for (let presses = 0; presses < 4 && await inUse(page, field); presses += 1) await page.keyboard.press('Tab');
}

const browser = useBrowser();

describe('a typed date', () => {
  browser.test('is taken whole on Enter or on Tab; an unfinished one goes back; the focus keeps its place',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      let shown = '';
      for (const [name, field, state, enterKeys, entered, tabKeys, tabbed, next] of FIELDS) {
        if (shown !== name) await page.click(`#nav [data-page="${name}"]`);
        shown = name;

        await enter(page, field, next);
        await typeKeys(page, enterKeys);
        await page.keyboard.press('Enter');
        const afterEnter = [await page.evaluate(state), await inUse(page, field)];
        assert.deepEqual(afterEnter, [entered, true], `${field}: Enter`);
        const enteredValue = await page.inputValue(field);

        await enter(page, field, next);
        await typeKeys(page, tabKeys);
        await tabOut(page, field);
        assert.deepEqual([await page.evaluate(state), await inUse(page, next)], [tabbed, true], `${field}: Tab`);
        const tabbedValue = await page.inputValue(field);
        assert.notEqual(tabbedValue, enteredValue, field);

        // The month part emptied: the date is unfinished.
        await enter(page, field, next);
        await page.keyboard.press('Backspace');
        await tabOut(page, field);
        assert.deepEqual([await page.evaluate(state), await page.inputValue(field), await inUse(page, next)],
          [tabbed, tabbedValue, true], `${field}: unfinished`);
      }
      assert.deepEqual(problems, []);
    }, { document: twoBookings() });

  browser.test('past the year 9999 goes back; a choice made meanwhile in another control keeps the typed date',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Clients"]');

      // The field takes a year of five digits; the page keeps four.
      await enter(page, '#client-date-from', '#client-date-to');
      await typeKeys(page, '0305');
      await typeKeys(page, '20255');
      await page.keyboard.press('Enter');
      assert.deepEqual([await page.evaluate('clientDateFrom'), await page.inputValue('#client-date-from')], ['', '']);

      // Typed, then a press on the service list whose release never comes
      // (its list opened on it) and a service chosen there.
      await enter(page, '#client-date-from', '#client-date-to');
      await typeKeys(page, '03052025');
      const box = await page.locator('#client-service-filter').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.selectOption('#client-service-filter', { label: 'Haircut' });
      await page.keyboard.press('Escape');
      assert.deepEqual(await page.evaluate(() => [clientDateFrom, clientServiceFilter !== '']), ['2025-03-05', true]);
      assert.deepEqual(problems, []);
    }, { document: twoBookings() });

  // The report's year is a number field, whose change comes when the owner
  // leaves it: the redraw must not pull the focus back into it.
  browser.test('the report\'s year is taken on Enter or on Tab, and Tab goes on to the next control',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Reports"]');
      await page.selectOption('#report-period', 'year');
      for (const [year, leave] of [['2023', 'Enter'], ['2024', 'Tab']]) {
        await page.focus('#report-year');
        await page.keyboard.press('Control+A');
        await typeKeys(page, year);
        await page.keyboard.press(leave);
        const inField = leave === 'Enter';
        assert.deepEqual([await page.evaluate('reportYear'), await inUse(page, '#report-year'),
          await inUse(page, '[data-export-report]')], [year, inField, !inField], leave);
      }
      assert.deepEqual(problems, []);
    }, { document: twoBookings() });
});
