// The Calendar page in the browser against the real core: a fixed week, month
// and year show the right bookings in the right cells; a busy week day pages
// its bookings in place; the month's blanks, "+n more" and the year's month
// cards lead to their day and month; stepping keeps to the calendar's rules;
// the filters (also one for a removed employee) select what they say; status
// colours follow the theme. Screenshots of the four views in both themes at
// 600 and 1440 pixels go to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { PATIENCE_MS } from './support/browser.mjs';
import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { focusAfresh, typeKeys } from './support/keys.mjs';
import { openWorkspace, scrollsSideways, useTheme } from './support/workspace-page.mjs';

// The fixed day is Thursday 12 June 2025. The week under test runs from
// Monday 16 to Sunday 22 June; June 2025 starts on a Sunday, September on a
// Monday.
const WEEK = ['2025-06-16', '2025-06-17', '2025-06-18', '2025-06-19', '2025-06-20', '2025-06-21', '2025-06-22'];
const BUSY_DAY = '2025-06-18';
const STATUS_DAY = '2025-06-19';
const THREE_DAY = '2025-06-20';
const STATUSES = ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'];
const HOSTILE_NAME = '<img src=x onerror=alert(1)>';

function daysAfterToday(date) {
  return Math.round((Date.parse(date) - Date.parse(FIXED_TODAY)) / 86_400_000);
}

// 11 bookings on the busy day, one of each status on another, three on a
// third, one on the Monday, one each just outside the week, two in July and
// one in December; Asha has three of them.
function calendarDocument() {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: 'Ravi Fernando', phone: '0779876543' });
  const book = (date, time, extra = {}) => document.appointment({
    client: 'Nimali Silva', service: 'Haircut', inDays: daysAfterToday(date), time, ...extra,
  });
  book('2025-06-16', '09:00', { client: 'Ravi Fernando', employee: 'Asha Perera' });
  for (let index = 0; index < 11; index += 1) {
    book(BUSY_DAY, `${String(8 + Math.floor(index / 2)).padStart(2, '0')}:${index % 2 ? '30' : '00'}`);
  }
  STATUSES.forEach((status, index) => book(STATUS_DAY, `1${index}:00`, { status }));
  book(THREE_DAY, '15:00', { employee: 'Asha Perera' });
  book(THREE_DAY, '09:00');
  book(THREE_DAY, '12:00', { employee: 'Asha Perera' });
  book('2025-06-15', '10:00');
  book('2025-06-23', '10:00');
  book('2025-07-04', '10:00');
  book('2025-07-29', '10:00');
  book('2025-12-31', '10:00');
  return document.build();
}

async function openCalendar(openWindow) {
  const opened = await openWorkspace(openWindow);
  await opened.page.click('#nav [data-page="Calendar"]');
  return opened;
}

async function jumpTo(page, date) {
  await page.fill('#calendar-date', date);
}

async function showView(page, view, date) {
  await page.click(`[data-calendar-view="${view}"]`);
  if (date) await jumpTo(page, date);
}

// Each shown day cell: its date, its heading's count and its cards' times.
function dayCells(page) {
  return page.$$eval('#content .calendar-day[data-calendar-date]', (cells) => cells.map((cell) => ({
    date: cell.dataset.calendarDate,
    count: cell.querySelector('.calendar-day-count').textContent,
    times: [...cell.querySelectorAll('.calendar-booking-time')].map((time) => time.textContent.split(' · ')[0]),
  })));
}

function rangeLine(page) {
  return page.$eval('.calendar-range-text', (range) => [
    range.querySelector('.calendar-range-label').textContent, range.querySelector('.calendar-range-count').textContent]);
}

function cellOf(page, date) {
  return page.locator(`#content [data-calendar-date="${date}"]`);
}

const browser = useBrowser();

describe('the calendar views', () => {
  browser.test('the week of a Sunday starts on the Monday before and puts each booking in its day',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      assert.equal(await page.textContent('#content h1'), 'Booking calendar');
      assert.equal(await page.textContent('#content .page-subtitle'), 'Your schedule, from today to the whole year.');
      assert.deepEqual(await page.$$eval('[aria-label="Calendar view"] button', (tabs) =>
        tabs.map((tab) => `${tab.textContent}:${tab.classList.contains('primary') ? 'primary' : 'secondary'}`)),
      ['Day:secondary', 'Week:primary', 'Month:secondary', 'Year:secondary']);
      assert.deepEqual(await page.$$eval('[aria-label="Booking status colors"] li', (items) => items.map((item) => item.textContent)),
        STATUSES);
      assert.deepEqual(await page.$$eval('#calendar-employee option', (options) => options.map((option) => option.textContent)),
        ['All employees', 'Asha Perera', 'Workspace owner']);

      for (const anchor of ['2025-06-22', '2025-06-16']) {
        await jumpTo(page, anchor);
        const cells = await dayCells(page);
        assert.deepEqual(cells.map((cell) => cell.date), WEEK, anchor);
        assert.deepEqual(cells.map((cell) => cell.count),
          ['1 bookings', '0 bookings', '11 bookings', '5 bookings', '3 bookings', '0 bookings', '0 bookings']);
        assert.deepEqual(await rangeLine(page), ['June 16, 2025 – June 22, 2025', '20 bookings in this view']);
      }
      const cells = await dayCells(page);
      assert.deepEqual(cells[4].times, ['09:00', '12:00', '15:00'], 'in time order');
      assert.deepEqual(cells[0].times, ['09:00']);
      assert.equal(await cellOf(page, '2025-06-17').locator('.calendar-empty').textContent(), 'No bookings');
      const card = await cellOf(page, '2025-06-16').locator('.calendar-booking').evaluate((shown) =>
        [shown.dataset.edit, shown.dataset.calendarStatus, shown.textContent.replace(/\s+/g, ' ').trim()]);
      assert.deepEqual(card, ['a1', 'Confirmed', 'Confirmed 09:00 · 45 min Ravi Fernando Haircut · Asha Perera']);

      // Today's week marks today.
      await page.click('[data-calendar-today]');
      assert.equal(await page.$eval('.calendar-day.today', (cell) => cell.dataset.calendarDate), FIXED_TODAY);
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('a busy week day pages five at a time in place, and a filter change returns it to page 1',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      await jumpTo(page, BUSY_DAY);
      const busy = cellOf(page, BUSY_DAY);
      const paging = async () => ({
        range: await busy.locator('.calendar-page-range').textContent(),
        page: await busy.locator('.calendar-page-number').textContent(),
        times: await busy.locator('.calendar-booking-time').evaluateAll((times) => times.map((time) => time.textContent.slice(0, 5))),
        focused: await page.evaluate(() => document.activeElement.dataset.calendarPaging ?? null),
      });
      assert.deepEqual(await paging(), {
        range: '1–5 of 11', page: 'Page 1/3', times: ['08:00', '08:30', '09:00', '09:30', '10:00'], focused: null,
      });
      assert.equal(await busy.locator('[role="group"]').getAttribute('aria-label'), 'Bookings for Wednesday, June 18');
      assert.equal(await busy.locator('[data-calendar-paging="previous"]').getAttribute('aria-label'),
        'Previous bookings for Wednesday, June 18');
      assert.equal(await busy.locator('[data-calendar-paging="previous"]').isDisabled(), true);
      // Other days have one page and no paging.
      assert.equal(await page.locator('.calendar-day-paging').count(), 1);

      // Only the day's cell is redrawn: the rest of the page stays as it was.
      await page.evaluate(() => { document.querySelector('.calendar-toolbar').dataset.kept = 'yes'; });
      await busy.locator('[data-calendar-paging="next"]').click();
      assert.deepEqual(await paging(), {
        range: '6–10 of 11', page: 'Page 2/3', times: ['10:30', '11:00', '11:30', '12:00', '12:30'], focused: 'next',
      });
      await busy.locator('[data-calendar-paging="next"]').click();
      assert.deepEqual(await paging(), { range: '11–11 of 11', page: 'Page 3/3', times: ['13:00'], focused: 'previous' });
      assert.equal(await busy.locator('[data-calendar-paging="next"]').isDisabled(), true);
      await busy.locator('[data-calendar-paging="previous"]').click();
      assert.deepEqual((await paging()).focused, 'previous');
      await busy.locator('[data-calendar-paging="previous"]').click();
      assert.deepEqual(await paging(), {
        range: '1–5 of 11', page: 'Page 1/3', times: ['08:00', '08:30', '09:00', '09:30', '10:00'], focused: 'next',
      });
      assert.equal(await page.getAttribute('.calendar-toolbar', 'data-kept'), 'yes');

      // A page number that is not a whole number of 1 or more is ignored.
      await busy.locator('[data-calendar-paging="next"]').click();
      await page.evaluate((day) => {
        const next = document.querySelector(`[data-calendar-date="${day}"] [data-calendar-paging="next"]`);
        next.dataset.calendarPage = '0';
        next.click();
      }, BUSY_DAY);
      assert.equal((await paging()).page, 'Page 2/3');

      await page.selectOption('#calendar-status', 'Confirmed');
      assert.deepEqual((await paging()).range, '1–5 of 11');
      assert.equal(await page.getAttribute('.calendar-toolbar', 'data-kept'), null, 'a filter change renders the page');
      assert.deepEqual(await page.evaluate(() => [...calendarDayPages]), WEEK.map((date) => [date, 1]));
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('the month grid starts on Monday; "+n more" and a day heading open the day',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      await showView(page, 'month', '2025-06-20');
      assert.equal(await page.locator('.calendar-grid.month .outside-month').count(), 6, 'June 2025 begins on a Sunday');
      const cells = await dayCells(page);
      assert.equal(cells.length, 30);
      assert.deepEqual(await rangeLine(page), ['June 1, 2025 – June 30, 2025', '22 bookings in this view']);
      const three = cells.find((cell) => cell.date === THREE_DAY);
      assert.deepEqual(three.times, ['09:00', '12:00'], 'two cards a month day');
      assert.equal(cells.find((cell) => cell.date === '2025-06-16').count, '1 bookings');
      assert.equal(await cellOf(page, '2025-06-17').locator('.calendar-empty').count(), 0, 'compact cells stay quiet');

      await cellOf(page, THREE_DAY).getByText('+1 more').click();
      assert.deepEqual(await page.evaluate(() => [calendarView, calendarAnchor]), ['day', THREE_DAY]);
      assert.deepEqual(await rangeLine(page), ['June 20, 2025', '3 bookings in this view']);
      assert.deepEqual((await dayCells(page))[0].times, ['09:00', '12:00', '15:00']);
      assert.equal(await page.textContent('.calendar-day-details h2'), 'Daily booking details');
      assert.deepEqual(await page.$$eval('.calendar-day-details [data-edit]', (edits) => edits.map((edit) => edit.textContent)),
        ['Edit ↗', 'Edit ↗', 'Edit ↗']);

      await showView(page, 'month', '2025-09-10');
      assert.equal(await page.locator('.calendar-grid.month .outside-month').count(), 0, 'September 2025 begins on a Monday');
      await cellOf(page, '2025-09-01').locator('[data-calendar-day]').click();
      assert.deepEqual(await page.evaluate(() => [calendarView, calendarAnchor]), ['day', '2025-09-01']);
      assert.equal(await page.textContent('.calendar-day-details .appointment-empty p'), 'No appointments scheduled');
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('the year shows twelve months with their counts and opens a month',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      await showView(page, 'year');
      assert.deepEqual(await rangeLine(page), ['January 1, 2025 – December 31, 2025', '25 bookings in this view']);
      const months = await page.$$eval('.calendar-month-card', (cards) => cards.map((card) => ({
        month: card.dataset.calendarMonth,
        name: card.querySelector('.calendar-month-name').textContent,
        count: card.querySelector('.calendar-month-count').textContent,
        blanks: card.querySelectorAll('.calendar-mini-day.blank').length,
        booked: [...card.querySelectorAll('.calendar-mini-day.booked')].map((day) => day.textContent),
      })));
      assert.equal(months.length, 12);
      assert.deepEqual(months[5], {
        month: '2025-06-01', name: 'June', count: '22', blanks: 6, booked: ['15', '16', '18', '19', '20', '23'],
      });
      assert.deepEqual(months[6].booked, ['4', '29']);
      assert.deepEqual(months.map((month) => month.count), ['0', '0', '0', '0', '0', '22', '2', '0', '0', '0', '0', '1']);
      assert.equal(await page.textContent('.calendar-month-card .calendar-month-hint'), 'bookings · View month →');

      await page.click('[data-calendar-month="2025-07-01"]');
      assert.deepEqual(await page.evaluate(() => [calendarView, calendarAnchor]), ['month', '2025-07-01']);
      assert.deepEqual(await rangeLine(page), ['July 1, 2025 – July 31, 2025', '2 bookings in this view']);
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('stepping moves by the view\'s period and never overflows a month',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      // [view, anchor, step, anchor after, range line after]
      const cases = [
        ['month', '2025-01-31', 1, '2025-02-01', 'February 1, 2025 – February 28, 2025'],
        ['month', '2025-03-31', -1, '2025-02-01', 'February 1, 2025 – February 28, 2025'],
        ['year', '2024-02-29', 1, '2025-03-01', 'January 1, 2025 – December 31, 2025'],
        ['week', '2025-06-22', -1, '2025-06-15', 'June 9, 2025 – June 15, 2025'],
        ['week', '2025-06-16', 1, '2025-06-23', 'June 23, 2025 – June 29, 2025'],
        // The years 0 to 99 are themselves, never 1900 to 1999.
        ['month', '0002-12-15', -1, '0002-11-01', 'November 1, 2 – November 30, 2'],
        ['year', '0099-06-12', 1, '0100-06-12', 'January 1, 100 – December 31, 100'],
        ['day', '2025-12-31', 1, '2026-01-01', 'January 1, 2026'],
        ['day', '2025-03-30', -1, '2025-03-29', 'March 29, 2025'],
      ];
      for (const [view, anchor, step, after, range] of cases) {
        await showView(page, view, anchor);
        await page.click(step > 0 ? '[aria-label="Next period"]' : '[aria-label="Previous period"]');
        const label = `${view} ${anchor} ${step}`;
        assert.equal(await page.evaluate(() => calendarAnchor), after, label);
        assert.equal(await page.inputValue('#calendar-date'), after, label);
        assert.equal((await rangeLine(page))[0], range, label);
      }
      await page.click('[data-calendar-today]');
      assert.deepEqual(await page.evaluate(() => [calendarView, calendarAnchor]), ['day', FIXED_TODAY]);

      // An emptied date field is put back; the view stays.
      await page.fill('#calendar-date', '');
      assert.equal(await page.inputValue('#calendar-date'), FIXED_TODAY);
      assert.equal(await page.evaluate(() => calendarAnchor), FIXED_TODAY);

      // The view and anchor outlive a visit to another page.
      await page.click('#nav [data-page="Appointments"]');
      await page.click('#nav [data-page="Calendar"]');
      assert.deepEqual(await page.evaluate(() => [calendarView, calendarAnchor]), ['day', FIXED_TODAY]);
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('a date typed into "Jump to date" keeps the focus and every digit; Enter or leaving the field follows',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      const field = page.locator('#calendar-date');
      const focused = () => page.evaluate(() => document.activeElement?.id);
      // Marks on the view and the toolbar go with a redraw of either.
      const mark = () => page.evaluate(() => {
        for (const part of [document.querySelector('.calendar-toolbar'), document.querySelector('.calendar-toolbar + *')]) {
          part.dataset.kept = 'yes';
        }
      });
      const kept = (selector) => page.evaluate((wanted) => document.querySelector(wanted).dataset.kept === 'yes', selector);
      const redrawn = async () => !(await kept('.calendar-toolbar + *'));
      const TODAYS_WEEK = 'June 9, 2025 – June 15, 2025';

      // Month, day and year, key by key: each part that completes a date
      // changes the field's value, and nothing is drawn under the keys.
      await mark();
      await field.focus();
      await page.keyboard.type('06152026');
      assert.deepEqual([await focused(), await field.inputValue(), await redrawn()], ['calendar-date', '2026-06-15', false]);
      assert.equal((await rangeLine(page))[0], TODAYS_WEEK);
      await page.keyboard.press('Enter');
      assert.equal((await rangeLine(page))[0], 'June 15, 2026 – June 21, 2026');
      assert.deepEqual([await redrawn(), await kept('.calendar-toolbar')], [true, true], 'the view follows beside the toolbar');
      assert.deepEqual([await focused(), await field.inputValue()], ['calendar-date', '2026-06-15'],
        'the focus stays in the field');

      // A year of one digit is that year; leaving the field follows it.
      await mark();
      await page.focus('#calendar-employee');
      await field.focus();
      await page.keyboard.type('12152');
      assert.deepEqual([await focused(), await field.inputValue(), await redrawn()], ['calendar-date', '0002-12-15', false]);
      await page.focus('#calendar-employee');
      assert.deepEqual(await page.evaluate(() => calendarAnchor), '0002-12-15');
      assert.equal((await rangeLine(page))[0], 'December 9, 2 – December 15, 2');
      assert.deepEqual((await dayCells(page)).map((cell) => cell.date),
        ['0002-12-09', '0002-12-10', '0002-12-11', '0002-12-12', '0002-12-13', '0002-12-14', '0002-12-15']);
      await page.click('[data-calendar-view="month"]');
      assert.equal((await rangeLine(page))[0], 'December 1, 2 – December 31, 2');
      const month = (await dayCells(page)).map((cell) => cell.date);
      assert.deepEqual([month.length, month[0], month[30]], [31, '0002-12-01', '0002-12-31']);
      assert.equal(await page.locator('.calendar-grid.month .outside-month').count(), 6, 'it begins on a Sunday');

      // Typed, then a step: the step starts from the typed date.
      await page.click('[data-calendar-view="week"]');
      await field.focus();
      await page.keyboard.type('09012025');
      await page.click('[aria-label="Next period"]');
      assert.equal((await rangeLine(page))[0], 'September 8, 2025 – September 14, 2025');

      // A date left unfinished is put back; the view stays.
      await field.focus();
      await page.keyboard.press('Backspace');
      assert.equal(await field.inputValue(), '');
      await page.focus('#calendar-employee');
      assert.equal(await field.inputValue(), '2025-09-08');
      assert.equal((await rangeLine(page))[0], 'September 8, 2025 – September 14, 2025');

      // The picker, which sends no key, jumps at once.
      await page.fill('#calendar-date', '2025-06-20');
      assert.equal((await rangeLine(page))[0], 'June 16, 2025 – June 22, 2025');
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('the employee and status filters select their bookings; a removed employee selects none',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      await jumpTo(page, '2025-06-16');
      await page.selectOption('#calendar-employee', { label: 'Asha Perera' });
      assert.deepEqual((await dayCells(page)).map((cell) => cell.times),
        [['09:00'], [], [], [], ['12:00', '15:00'], [], []]);
      assert.equal((await rangeLine(page))[1], '3 bookings in this view');

      await page.selectOption('#calendar-employee', '');
      await page.selectOption('#calendar-status', 'Cancelled');
      assert.deepEqual((await dayCells(page)).map((cell) => cell.count),
        ['0 bookings', '0 bookings', '0 bookings', '1 bookings', '0 bookings', '0 bookings', '0 bookings']);

      await page.selectOption('#calendar-status', '');
      await page.evaluate(() => { calendarEmployee = 's9'; render(); });
      assert.deepEqual(new Set((await dayCells(page)).map((cell) => cell.count)), new Set(['0 bookings']));
      assert.equal((await rangeLine(page))[1], '0 bookings in this view');
      assert.equal(await page.$eval('#calendar-employee', (select) => select.selectedOptions[0].textContent), 'Unknown');
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('cards carry their status colour in both themes; cancelled ones are faded and struck through',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      await jumpTo(page, STATUS_DAY);
      await page.evaluate(() => finishEntrances());
      const looks = () => cellOf(page, STATUS_DAY).locator('.calendar-booking').evaluateAll((cards) => cards.map((card) => {
        const style = getComputedStyle(card);
        return [card.dataset.calendarStatus, style.borderInlineStartColor, style.backgroundColor,
          getComputedStyle(card.querySelector('.calendar-booking-status')).color];
      }));
      const expected = {
        light: ['rgb(71, 135, 201)', 'rgb(168, 121, 35)', 'rgb(130, 104, 190)', 'rgb(135, 147, 165)', 'rgb(189, 105, 131)'],
        dark: ['rgb(132, 186, 255)', 'rgb(226, 188, 116)', 'rgb(182, 160, 239)', 'rgb(157, 170, 189)', 'rgb(228, 155, 178)'],
      };
      const tints = ['rgba(71, 135, 201, 0.08)', 'rgba(207, 155, 52, 0.094)', 'rgba(130, 104, 190, 0.094)',
        'rgba(135, 147, 165, 0.07)', 'rgba(189, 105, 131, 0.094)'];
      for (const theme of ['light', 'dark']) {
        await useTheme(page, theme);
        const shown = await looks();
        assert.deepEqual(shown.map((card) => card[0]), STATUSES);
        assert.deepEqual(shown.map((card) => card[1]), expected[theme], theme);
        assert.deepEqual(shown.map((card) => card[3]), expected[theme], theme);
        assert.deepEqual(shown.map((card) => card[2]), tints, theme);
      }
      const cancelled = cellOf(page, STATUS_DAY).locator('[data-calendar-status="Cancelled"]');
      assert.deepEqual(await cancelled.evaluate((card) => [getComputedStyle(card).opacity,
        getComputedStyle(card).borderInlineStartStyle,
        getComputedStyle(card.querySelector('.calendar-booking-client')).textDecorationLine]), ['0.38', 'dashed', 'line-through']);
      await cancelled.focus();
      // Its opacity changes by a short transition, which starts when a busy page gets to it.
      await page.waitForFunction((card) => getComputedStyle(card).opacity === '0.8', await cancelled.elementHandle(),
        { timeout: PATIENCE_MS }).catch(() => {});
      assert.equal(await cancelled.evaluate((card) => getComputedStyle(card).opacity), '0.8');
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('names from the document show as text in every view',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      for (const [view, shown] of [['week', '.calendar-booking-client'], ['month', '.calendar-booking-client'],
        ['day', '.appointment-client strong']]) {
        await showView(page, view, '2025-06-17');
        assert.equal(await page.textContent(`#content ${shown}`), HOSTILE_NAME, view);
        assert.equal(await page.locator('#content img').count(), 0, view);
      }
      assert.equal(await page.textContent('#content .calendar-booking-meta'), `${HOSTILE_NAME} · ${HOSTILE_NAME}`);
      assert.equal(await page.$eval('#calendar-employee', (select) => select.options[1].textContent), HOSTILE_NAME);
      assert.deepEqual(problems, []);
    }, {
      document: new BookingDocument()
        .employee({ name: HOSTILE_NAME })
        .service({ name: HOSTILE_NAME, duration: 30 })
        .client({ name: HOSTILE_NAME, phone: '0771234567' })
        .appointment({ client: HOSTILE_NAME, service: HOSTILE_NAME, employee: HOSTILE_NAME,
          inDays: daysAfterToday('2025-06-17') })
        .build(),
    });

  browser.test('the four views show in full at 1440 and 600 pixels in both themes',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openCalendar(openWindow);
      for (const width of [1440, 600]) {
        await page.setViewportSize({ width, height: 900 });
        for (const theme of ['light', 'dark']) {
          await useTheme(page, theme);
          for (const [view, anchor] of [['day', BUSY_DAY], ['week', BUSY_DAY], ['month', BUSY_DAY], ['year', BUSY_DAY]]) {
            await showView(page, view, anchor);
            await page.evaluate(() => finishEntrances());
            assert.equal(await scrollsSideways(page), false, `${view} ${width} ${theme}`);
            await screenshot(page, `calendar-${view}-${width}-${theme}`);
          }
        }
      }
      // Narrow windows scroll the week sideways inside its own frame.
      await showView(page, 'week', BUSY_DAY);
      assert.equal(await page.$eval('.calendar-scroller', (scroller) => scroller.scrollWidth > scroller.clientWidth), true);
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  // The date field holds no date before the year 1.
  browser.test('a step back from the first period stays on the first date the calendar shows',
    async ({ openWindow }) => {
      const { page, problems } = await openCalendar(openWindow);
      // [view, anchor, range line before and after the step]
      const cases = [
        ['day', '0001-01-01', 'January 1, 1'],
        ['week', '0001-01-03', 'January 1, 1 – January 7, 1'],
        ['month', '0001-01-20', 'January 1, 1 – January 31, 1'],
        ['year', '0001-06-15', 'January 1, 1 – December 31, 1'],
      ];
      for (const [view, anchor, range] of cases) {
        await showView(page, view, anchor);
        await page.click('[aria-label="Previous period"]');
        assert.deepEqual([await page.evaluate(() => calendarAnchor), await page.inputValue('#calendar-date'),
          (await rangeLine(page))[0]], ['0001-01-01', '0001-01-01', range], `${view} ${anchor}`);
      }
      assert.deepEqual(problems, []);
    }, { document: calendarDocument() });

  browser.test('a step on from the last period, → pressed with Enter, stays on 31 December 9999 in every view', async ({ openWindow }) => {
    const { page, problems } = await openCalendar(openWindow);
    for (const view of ['day', 'week', 'month', 'year']) {
      await page.focus(`[data-calendar-view="${view}"]`);
      await page.keyboard.press('Enter');
      await page.waitForFunction((wanted) => calendarView === wanted, view);
      await focusAfresh(page, '#calendar-date', '#calendar-employee');
      await typeKeys(page, '12319999');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate('calendarAnchor'), '9999-12-31', `${view}: jumped`);
      await page.focus('[data-calendar-step="1"]');
      // A step past the last day the pages hold once hung the page: the
      // step gets the patience of any wait, and a hung page is closed
      // rather than photographed.
      const stepped = page.keyboard.press('Enter');
      stepped.catch(() => {});
      await page.waitForFunction(() => true, null, { timeout: PATIENCE_MS }).catch(async (error) => {
        await page.close();
        throw new Error(`${view}: the step past 9999-12-31 did not end (${error.message.split('\n')[0]})`);
      });
      await stepped;
      // Checked at once: a view drawn past the year 9999 may not come back.
      assert.deepEqual(await page.evaluate(() => [calendarAnchor, document.querySelector('#calendar-date').value]),
        ['9999-12-31', '9999-12-31'], `${view}: →`);
    }
    assert.deepEqual(problems, []);
  }, { document: calendarDocument() });
});
