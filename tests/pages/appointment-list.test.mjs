// The Appointments page in the browser against the real core: the search, the
// status filter and the date range narrow the list and the count line follows
// them; the dates keep their order; the table pages by ten and starts again
// on page 1 after a filter change; names from the document stay text; the
// quick status control saves through the core. Screenshots of both themes at
// 600 and 1440 pixels go to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openWorkspace, scrollsSideways, useTheme } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const IN_TWO_DAYS = dayFrom(FIXED_TODAY, 2);
const IN_FIVE_DAYS = dayFrom(FIXED_TODAY, 5);

// Five bookings over a week, with a phone and an e-mail in their contacts,
// a removed employee and a name that looks like markup.
function mixedWeek() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 90, price: 6000 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: 'Ravi Fernando', phone: '' })
    .client({ name: HOSTILE_NAME, phone: '0712223334' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 0, time: '11:00', contact: '0771234567' })
    .appointment({ client: 'Ravi Fernando', service: 'Colour', inDays: 2, time: '09:30', status: 'Pending', contact: 'ravi@example.com' })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', inDays: 5, time: '16:15', status: 'Cancelled' })
    .appointment({ client: 'Nimali Silva', service: 'Colour', inDays: 2, time: '08:00', status: 'Completed', staff: 'gone' })
    .appointment({ client: 'Ravi Fernando', service: 'Haircut', inDays: 7, time: '10:00', status: 'Pending' })
    .build();
}

// Twelve bookings: eleven confirmed and one pending, one a day.
function twelveBookings() {
  const document = new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' });
  for (let day = 0; day < 12; day += 1) {
    document.appointment({
      client: 'Nimali Silva', service: 'Haircut', inDays: day, time: '10:00',
      status: day === 11 ? 'Pending' : 'Confirmed',
    });
  }
  return document.build();
}

async function openAppointments(openWindow) {
  const opened = await openWorkspace(openWindow);
  await opened.page.click('#nav [data-page="Appointments"]');
  return opened;
}

function countLine(page) {
  return page.textContent('.appointment-count');
}

// The listed clients, in the table's order (the visible page only).
function listedClients(page) {
  return page.$$eval('.appointment-table tbody tr:not([hidden]) .appointment-client strong',
    (names) => names.map((name) => name.textContent));
}

async function chooseDate(page, field, value) {
  await page.fill(field, value);
  await page.dispatchEvent(field, 'change');
}

const browser = useBrowser();

describe('the appointment list', () => {
  browser.test('lists every booking oldest first with its table columns, names as text',
    async ({ openWindow }) => {
      const { page, problems } = await openAppointments(openWindow);
      assert.equal(await page.textContent('#content h1'), 'Appointments');
      assert.equal(await page.textContent('#content .page-subtitle'),
        'Manage bookings, record deposits, and keep the day moving.');
      assert.equal(await countLine(page), '5 of 5 appointments');
      assert.deepEqual(await page.$$eval('.appointment-table th', (heads) => heads.map((head) => head.textContent)),
        ['CLIENT / SERVICE', 'DATE & TIME', 'TEAM MEMBER', 'STATUS', '']);
      assert.deepEqual(await listedClients(page),
        ['Nimali Silva', 'Nimali Silva', 'Ravi Fernando', HOSTILE_NAME, 'Ravi Fernando']);

      const cells = await page.$$eval('.appointment-table tbody tr', (rows) => rows.map((row) =>
        [...row.cells].map((cell) => cell.innerText.replace(/\s+/g, ' ').trim())));
      assert.deepEqual(cells[0].slice(0, 3), ['NS Nimali Silva Haircut', `11:00 ${FIXED_TODAY} · 45 min`, 'Asha Perera']);
      assert.equal(cells[1][2], 'Unknown', 'a removed employee');
      assert.equal(cells[3][0], `<S ${HOSTILE_NAME} Haircut`);
      assert.equal(await page.$$eval('#content img', (images) => images.length), 0);
      assert.deepEqual(await page.$$eval('[data-edit]', (buttons) => buttons.map((button) => [button.dataset.edit, button.textContent])),
        [['a1', 'Edit ↗'], ['a4', 'Edit ↗'], ['a2', 'Edit ↗'], ['a3', 'Edit ↗'], ['a5', 'Edit ↗']]);
      assert.deepEqual(problems, []);
    }, { document: mixedWeek() });

  browser.test('search, status and dates narrow the list together; the count line names the range',
    async ({ openWindow }) => {
      const { page, problems } = await openAppointments(openWindow);
      // [what the search holds, status, from, to, clients listed, count line]
      const cases = [
        ['0771234567', 'All statuses', '', '', ['Nimali Silva'], '1 of 5 appointments'],
        ['RAVI@example', 'All statuses', '', '', ['Ravi Fernando'], '1 of 5 appointments'],
        ['colour', 'All statuses', '', '', ['Nimali Silva', 'Ravi Fernando'], '2 of 5 appointments'],
        ['ravi', 'Pending', '', '', ['Ravi Fernando', 'Ravi Fernando'], '2 of 5 appointments'],
        ['', 'Pending', IN_TWO_DAYS, '', ['Ravi Fernando', 'Ravi Fernando'],
          `2 of 5 appointments · ${IN_TWO_DAYS} → Any end date`],
        ['', 'All statuses', '', IN_TWO_DAYS, ['Nimali Silva', 'Nimali Silva', 'Ravi Fernando'],
          `3 of 5 appointments · Any start date → ${IN_TWO_DAYS}`],
        ['', 'All statuses', IN_FIVE_DAYS, IN_FIVE_DAYS, [HOSTILE_NAME],
          `1 of 5 appointments · ${IN_FIVE_DAYS} → ${IN_FIVE_DAYS}`],
        [' nimali', 'All statuses', '', '', [], '0 of 5 appointments'],
      ];
      for (const [search, status, from, to, clients, line] of cases) {
        await page.click('[data-clear-appointment-filters]');
        await page.fill('#search', search);
        await page.selectOption('#status-filter', status);
        if (from) await chooseDate(page, '#appointment-date-from', from);
        if (to) await chooseDate(page, '#appointment-date-to', to);
        const label = `${JSON.stringify(search)} ${status} ${from}..${to}`;
        assert.deepEqual(await listedClients(page), clients, label);
        assert.equal(await countLine(page), line, label);
        assert.equal(await page.inputValue('#search'), search);
        assert.equal(await page.inputValue('#status-filter'), status);
      }
      // The last search (with its leading blank, which is kept) matched nothing.
      assert.equal(await page.textContent('.appointment-list'),
        'No appointments match these filters. Change the dates or clear your filters.');

      // Leaving the page and coming back lifts every filter.
      await page.click('#nav [data-page="Calendar"]');
      await page.click('#nav [data-page="Appointments"]');
      assert.equal(await countLine(page), '5 of 5 appointments');
      assert.equal(await page.inputValue('#search'), '');
      assert.deepEqual(problems, []);
    }, { document: mixedWeek() });

  browser.test('the search keeps its focus and caret while the page is rebuilt at each keystroke',
    async ({ openWindow }) => {
      const { page, problems } = await openAppointments(openWindow);
      await page.focus('#search');
      await page.keyboard.type('Rvi');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
      assert.equal(await countLine(page), '0 of 5 appointments');
      // Back to after the "R" and type the missing letter there.
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.type('a');
      const state = await page.evaluate(() => {
        const field = document.activeElement;
        return [field.id, field.value, field.selectionStart, field.selectionEnd, query];
      });
      assert.deepEqual(state, ['search', 'Ravi', 2, 2, 'Ravi']);
      assert.equal(await countLine(page), '2 of 5 appointments');
      assert.deepEqual(problems, []);
    }, { document: mixedWeek() });

  browser.test('the dates keep their order, Today picks today, Clear filters lifts everything, focus stays put',
    async ({ openWindow }) => {
      const { page, problems } = await openAppointments(openWindow);
      const range = () => page.evaluate(() => [appointmentDateFrom, appointmentDateTo,
        document.querySelector('#appointment-date-from').value, document.querySelector('#appointment-date-to').value,
        document.activeElement.id || document.activeElement.textContent]);

      await chooseDate(page, '#appointment-date-to', IN_TWO_DAYS);
      await chooseDate(page, '#appointment-date-from', IN_FIVE_DAYS);
      assert.deepEqual(await range(), [IN_FIVE_DAYS, IN_FIVE_DAYS, IN_FIVE_DAYS, IN_FIVE_DAYS, 'appointment-date-from']);

      await chooseDate(page, '#appointment-date-to', IN_TWO_DAYS);
      assert.deepEqual(await range(), [IN_TWO_DAYS, IN_TWO_DAYS, IN_TWO_DAYS, IN_TWO_DAYS, 'appointment-date-to']);

      // Emptying one date leaves that side open.
      await chooseDate(page, '#appointment-date-from', '');
      assert.deepEqual(await range(), ['', IN_TWO_DAYS, '', IN_TWO_DAYS, 'appointment-date-from']);
      assert.equal(await countLine(page), `3 of 5 appointments · Any start date → ${IN_TWO_DAYS}`);

      await page.click('[data-appointment-today]');
      assert.deepEqual(await range(), [FIXED_TODAY, FIXED_TODAY, FIXED_TODAY, FIXED_TODAY, 'Today']);
      assert.equal(await countLine(page), `1 of 5 appointments · ${FIXED_TODAY} → ${FIXED_TODAY}`);

      await page.fill('#search', 'nimali');
      await page.selectOption('#status-filter', 'Confirmed');
      await page.click('[data-clear-appointment-filters]');
      assert.deepEqual(await range(), ['', '', '', '', 'Clear filters']);
      assert.deepEqual(await page.evaluate(() => [query, statusFilter]), ['', 'All statuses']);
      assert.equal(await countLine(page), '5 of 5 appointments');
      assert.equal(await page.textContent('.appointment-filter-help'),
        'Select the same date in both calendars for one day, or choose a date range. Leave a date blank for an open range.');
      assert.deepEqual(problems, []);
    }, { document: mixedWeek() });

  browser.test('twelve bookings page by ten, and a filter change starts again on page 1',
    async ({ openWindow }) => {
      const { page, problems } = await openAppointments(openWindow);
      const summary = () => page.textContent('.table-pagination .pagination-summary');
      assert.equal(await summary(), 'Showing 1–10 of 12');
      // The table holds the rows of the page on show and no others: each
      // page's rows are built when it is shown.
      const built = () => page.locator('.appointment-table tbody tr').count();
      assert.equal(await built(), 10);
      await page.click('.table-pagination [aria-label="Page 2"]');
      assert.equal(await summary(), 'Showing 11–12 of 12');
      assert.equal(await built(), 2);
      const second = await page.$$eval('.appointment-table tbody tr:not([hidden])', (shown) =>
        shown.map((row) => row.cells[1].innerText.replace(/\s+/g, ' ')));
      assert.deepEqual(second, [`10:00 ${dayFrom(FIXED_TODAY, 10)} · 45 min`, `10:00 ${dayFrom(FIXED_TODAY, 11)} · 45 min`]);
      await page.click('.table-pagination [data-paging-role="previous"]');
      assert.equal((await listedClients(page)).length, 10);

      await page.selectOption('#status-filter', 'Confirmed');
      assert.equal(await summary(), 'Showing 1–10 of 11');
      assert.equal(await page.getAttribute('.table-pagination [aria-label="Page 1"]', 'aria-current'), 'page');
      assert.equal(await countLine(page), '11 of 12 appointments');

      await page.selectOption('#status-filter', 'Pending');
      assert.equal(await page.locator('.table-pagination').count(), 0);
      assert.deepEqual(problems, []);
    }, { document: twelveBookings() });

  browser.test('with no bookings at all the filters, "0 of 0 appointments" and the no-match text show',
    async ({ openWindow }) => {
      const { page, problems } = await openAppointments(openWindow);
      assert.equal(await countLine(page), '0 of 0 appointments');
      assert.equal(await page.textContent('.appointment-list'),
        'No appointments match these filters. Change the dates or clear your filters.');
      assert.equal(await page.locator('#search').count(), 1);
      assert.equal(await page.getAttribute('#search', 'placeholder'), 'Search client, service, or contact…');
      assert.equal(await page.getAttribute('#search', 'aria-label'), 'Search appointments');
      assert.deepEqual(await page.$$eval('#status-filter option', (options) => options.map((option) => option.textContent)),
        ['All statuses', 'Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
      assert.equal(await page.getByText('No appointments scheduled').count(), 0);

      // The shared table's own empty state, as other pages show it.
      const empty = await page.evaluate(() => {
        const holder = document.createElement('div');
        holder.innerHTML = rows([]);
        return [holder.querySelector('p').textContent, holder.querySelector('[data-action="new"]').textContent,
          holder.querySelectorAll('.line-icon').length];
      });
      assert.deepEqual(empty, ['No appointments scheduled', 'Create an appointment ↗', 1]);
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the review link of the notification bar shows the pending bookings only',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.evaluate(() => { document.querySelector('#notification-bar').open = true; });
      await page.click('#notice-list [data-action="pending"]');
      assert.equal(await page.inputValue('#status-filter'), 'Pending');
      assert.deepEqual(await listedClients(page), ['Ravi Fernando', 'Ravi Fernando']);
      assert.equal(await countLine(page), '2 of 5 appointments');
      assert.deepEqual(problems, []);
    }, { document: mixedWeek() });

  // Needs the appointment editor's quick status control.
  browser.test('the quick status control changes a booking\'s status through the core',
    async ({ openWindow, host }) => {
      const { page, problems } = await openAppointments(openWindow);
      const control = '[data-booking-status="a2"]';
      assert.equal(await page.getAttribute(control, 'aria-label'), 'Status for Ravi Fernando');
      await page.selectOption(control, 'Completed');
      await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a2').status === 'Completed');
      assert.equal(await page.inputValue('[data-booking-status="a2"]'), 'Completed');
      assert.equal(await countLine(page), '5 of 5 appointments');
      const stored = await host.invoke('main', 'load_bookings', {});
      assert.equal(stored.value.appointments.find((booking) => booking.id === 'a2').status, 'Completed');
      assert.deepEqual(problems, []);
    }, { document: mixedWeek() });

  browser.test('the page shows in full at 1440 and 600 pixels in both themes',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openAppointments(openWindow);
      for (const width of [1440, 600]) {
        await page.setViewportSize({ width, height: 900 });
        for (const theme of ['light', 'dark']) {
          await useTheme(page, theme);
          await page.evaluate(() => finishEntrances());
          assert.equal(await scrollsSideways(page), false, `${width} ${theme}`);
          await screenshot(page, `appointments-${width}-${theme}`);
        }
        await chooseDate(page, '#appointment-date-from', IN_TWO_DAYS);
        await page.evaluate(() => finishEntrances());
        await screenshot(page, `appointments-${width}-range`);
        await page.click('[data-clear-appointment-filters]');
      }
      assert.deepEqual(problems, []);
    }, { document: twelveBookingsAndMixedWeek() });
});

// The twelve bookings and the mixed week in one document, for the pictures.
function twelveBookingsAndMixedWeek() {
  const mixed = mixedWeek();
  const twelve = twelveBookings();
  mixed.appointments.push(...twelve.appointments.map((booking, index) => ({
    ...booking, id: `b${index + 1}`, clientId: 'c1', service: 'Haircut',
  })));
  return mixed;
}
