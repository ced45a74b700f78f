// The Overview in the browser against the real core, on the fixed day
// (Thursday 12 June 2025, 09:00): the banner and its clock, the four figures
// (a cancelled and a no-show booking today count only in the table's badge),
// the bookings and earnings of the month and the year, today's table, the
// next visit (neither a visit that began a minute ago nor a Completed one
// later today), the employees with their bookings today and their paging,
// names that look like markup shown as text; the chart's status boxes, "Show
// all", "Clear" and week select repainting the chart alone with focus kept,
// its scale, points and colours in both themes; the clock turning while the
// Overview is shown; an empty day; and screenshots of the page in both themes
// at 1440 and 600 pixels.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, FIXED_NOW, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openWorkspace, photograph, useTheme } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const STATUSES = ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'];
const STYLISTS = Array.from({ length: 11 }, (_, index) => `Stylist ${String(index + 1).padStart(2, '0')}`);

// The week of the fixed day runs from Monday 9 to Sunday 15 June.
const days = (date) => Math.round((Date.parse(date) - Date.parse(FIXED_TODAY)) / 86_400_000);

// Today: a Completed manicure that ended at 08:30, a Pending haircut that
// began a minute ago, a Completed colour at 09:30, the hostile name's
// haircut at 10:00 (the next visit), a cancelled colour and a no-show. The
// week: three on Monday, five Completed on Wednesday (the busiest day), one
// tomorrow; last week three; one in May; fourteen employees.
function fixedDay() {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera', role: 'Manager' })
    .employee({ name: 'Kamal Fernando', role: 'Employee' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 60, price: 4000 })
    .service({ name: 'Manicure', duration: 30, price: 1800.5 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: 'Kasun Perera', phone: '0712345678' })
    .client({ name: 'Ama Jayawardena', phone: '0713456789' })
    .client({ name: HOSTILE_NAME, phone: '0714567890' });
  for (const name of STYLISTS) document.employee({ name, role: 'Employee' });
  const book = (date, time, client, service, extra = {}) =>
    document.appointment({ client, service, inDays: days(date), time, ...extra });
  book(FIXED_TODAY, '08:00', 'Nimali Silva', 'Manicure', { employee: 'Asha Perera', status: 'Completed', deposit: 500 });
  book(FIXED_TODAY, '08:59', 'Kasun Perera', 'Haircut', { employee: 'Kamal Fernando', status: 'Pending' });
  book(FIXED_TODAY, '09:30', 'Ama Jayawardena', 'Colour', { employee: 'Asha Perera', status: 'Completed' });
  book(FIXED_TODAY, '10:00', HOSTILE_NAME, 'Haircut', { deposit: 1000 });
  book(FIXED_TODAY, '11:00', 'Nimali Silva', 'Colour', { employee: 'Kamal Fernando', status: 'Cancelled', deposit: 2000 });
  book(FIXED_TODAY, '12:00', 'Kasun Perera', 'Manicure', { status: 'No-show', deposit: 300 });
  book('2025-06-09', '10:00', 'Nimali Silva', 'Haircut');
  book('2025-06-09', '11:00', 'Kasun Perera', 'Haircut');
  book('2025-06-09', '12:00', 'Ama Jayawardena', 'Manicure', { status: 'Completed' });
  for (const time of ['09:00', '10:00', '11:00', '12:00', '13:00']) {
    book('2025-06-11', time, 'Nimali Silva', 'Haircut', { status: 'Completed' });
  }
  book('2025-06-13', '09:00', 'Nimali Silva', 'Colour');
  book('2025-06-03', '10:00', 'Kasun Perera', 'Haircut', { status: 'Cancelled' });
  book('2025-06-05', '10:00', 'Nimali Silva', 'Haircut');
  book('2025-06-05', '11:00', 'Ama Jayawardena', 'Haircut');
  book('2025-05-20', '10:00', 'Ama Jayawardena', 'Colour', { status: 'Completed' });
  return document.build();
}

const browser = useBrowser();

// The core keeps bookings dated before its today only when they were saved
// earlier, so the document goes in while the host's clock reads January.
function withDocument(name, document, body, options = {}) {
  return browser.test(name, async (desk) => {
    await desk.host.setClock({ now: '2025-01-02T09:00:00' });
    const saved = await desk.host.invoke('main', 'save_bookings', { data: document });
    assert.equal(saved.ok, true, saved.error);
    await desk.host.setClock({ now: options.now ?? FIXED_NOW });
    await body(desk);
  }, { signedIn: true, ...options });
}

async function openOverview(openWindow) {
  const opened = await openWorkspace(openWindow);
  await opened.page.setViewportSize({ width: 1440, height: 900 });
  await opened.page.evaluate(() => finishEntrances());
  return opened;
}

// The dashboard as it reads, panel by panel.
const dashboard = (page) => page.evaluate(() => {
  const text = (element) => (element?.innerText ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector) => [...document.querySelectorAll(selector)].map(text);
  return {
    heading: text(document.querySelector('#content h1')),
    banner: all('.day-banner-text > *'),
    figures: [...document.querySelectorAll('.stat')].map((card) =>
      [text(card.querySelector('.stat-label')), text(card.querySelector('.stat-value')), text(card.querySelector('.stat-note'))]),
    performance: all('#booking-performance .performance-figure'),
    period: text(document.querySelector('#booking-performance .overview-panel-sub')),
    tableBadge: text(document.querySelector('#overview-appointments .overview-count')),
    tableDate: text(document.querySelector('#overview-appointments .overview-panel-sub')),
    tableRows: [...document.querySelectorAll('#overview-appointments tbody tr:not([hidden])')].map((row) => text(row.cells[0])),
    upNext: all('.up-next > *'),
    employees: all('#overview-employees > :not([hidden])'),
    employeePaging: text(document.querySelector('.overview-employee-pagination .pagination-summary')),
  };
});

// The chart panel as it reads and as it is drawn.
const chart = (page) => page.evaluate(() => {
  const panel = document.getElementById('booking-activity');
  const text = (element) => (element?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const svg = panel.querySelector('#activity-chart');
  return {
    range: text(panel.querySelector('.overview-panel-sub')),
    boxes: [...panel.querySelectorAll('.activity-status')].map((box) =>
      [box.dataset.calendarStatus, box.querySelector('input').checked, box.classList.contains('is-selected'),
        text(box.querySelector('.activity-status-count'))]),
    summary: text(panel.querySelector('[role="status"]')),
    showAll: panel.querySelector('[data-activity-select="all"]').disabled,
    clear: panel.querySelector('[data-activity-select="none"]').disabled,
    label: svg.getAttribute('aria-label'),
    scale: [...svg.querySelectorAll('.activity-grid-label')].map(text),
    series: Object.fromEntries([...svg.querySelectorAll('[data-activity-series]')].map((group) =>
      [group.dataset.activitySeries, [...group.querySelectorAll('circle')].map((point) => Number(point.getAttribute('cy')))])),
    area: Boolean(svg.querySelector('.activity-area')),
    weekdays: [...svg.querySelectorAll('.activity-weekday')].map(text),
    footer: text(panel.querySelector('.activity-footer p')),
  };
});

const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  return element?.dataset.activityStatus ?? element?.dataset.activitySelect ?? element?.id ?? '';
});

describe('the Overview', () => {
  withDocument('the fixed day: banner, figures, performance, today\'s table, up next and employees', fixedDay(),
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openOverview(openWindow);
      const state = await dashboard(page);
      assert.equal(state.heading, 'Daily overview');
      assert.deepEqual(state.banner, ['DAILY PLANNER', 'Thursday, June 12', '4 appointments on your schedule today.']);
      // Live today: 1,800.50 + 2,500 + 4,000 + 2,500 with 500 + 1,000 paid.
      assert.deepEqual(state.figures, [
        ['Today’s appointments', '4', 'Scheduled for today'],
        ['Deposits received', '€1,500', 'For today’s appointments'],
        ['Your clients', '4', 'In your client book'],
        ['Balance due', '€9,301', 'On today’s bookings'],
      ]);
      // June: every active booking; earned are Monday's and Wednesday's and
      // today's manicure, not the colour at 09:30.
      assert.equal(state.period, 'June 2025');
      assert.deepEqual(state.performance, [
        'Bookings 15 Scheduled and completed bookings',
        'Earnings · completed services €16,101.00 7 completed past bookings',
      ]);
      assert.equal(state.tableBadge, '6');
      assert.equal(state.tableDate, 'Thursday, June 12, 2025');
      assert.deepEqual(state.tableRows, [
        'NS Nimali Silva Manicure', 'KP Kasun Perera Haircut', 'AJ Ama Jayawardena Colour',
        `<S ${HOSTILE_NAME} Haircut`, 'NS Nimali Silva Colour', 'KP Kasun Perera Manicure',
      ]);
      assert.deepEqual(state.upNext, ['✧ UP NEXT', HOSTILE_NAME, 'Haircut', `${FIXED_TODAY} · 10:00 · 45 min`, 'View appointment ↗']);
      // Ten employees a page, in the order the store keeps them.
      assert.equal(state.employees.length, 10);
      assert.equal(state.employeePaging, 'Showing 1–10 of 14 employees');
      assert.equal(await page.locator('#content img[src="x"]').count(), 0, 'names are shown as text');
      await page.click('.overview-employee-pagination [data-paging-role="next"]');
      const second = await dashboard(page);
      assert.equal(second.employeePaging, 'Showing 11–14 of 14 employees');
      assert.deepEqual([...state.employees, ...second.employees].sort(), [
        'AP Asha Perera Manager 2 today', 'KF Kamal Fernando Employee 1 today', 'WO Workspace owner Owner 1 today',
        ...STYLISTS.map((name) => `S${name.split(' ')[1][0]} ${name} Employee 0 today`),
      ].sort());

      // The year adds May's colour; the panel repaints alone and keeps focus.
      await page.evaluate(() => { document.getElementById('overview-appointments').dataset.kept = 'yes'; });
      await page.selectOption('#performance-period', 'year');
      const year = await dashboard(page);
      assert.equal(year.period, '2025');
      assert.deepEqual(year.performance, [
        'Bookings 16 Scheduled and completed bookings',
        'Earnings · completed services €20,101.00 8 completed past bookings',
      ]);
      assert.equal(await focused(page), 'performance-period');
      assert.equal(await page.evaluate(() => document.getElementById('overview-appointments').dataset.kept), 'yes');

      // From the top, where the frame's fixed controls belong in a full-page picture.
      await page.evaluate(() => window.scrollTo({ top: 0, behavior: 'instant' }));
      await photograph(page, screenshot, 'overview');

      await page.click('.up-next [data-edit]');
      await page.waitForFunction(() => document.getElementById('modal').open);
      assert.equal(await page.inputValue('#appointment-form [name="client"]'), HOSTILE_NAME);
      assert.deepEqual(problems, []);
    });

  withDocument('the chart: status boxes, Show all, Clear and the week repaint the chart alone, focus kept', fixedDay(),
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openOverview(openWindow);
      let drawn = await chart(page);
      assert.equal(drawn.range, 'Jun 9 – Jun 15 · 15 bookings');
      assert.deepEqual(drawn.boxes, [
        ['Confirmed', true, true, '4'], ['Pending', true, true, '1'], ['Completed', true, true, '8'],
        ['Cancelled', true, true, '1'], ['No-show', true, true, '1'],
      ]);
      assert.equal(drawn.summary, '15 of 15 bookings · 5 statuses shown');
      assert.deepEqual([drawn.showAll, drawn.clear], [true, false]);
      assert.equal(drawn.label, 'Daily booking counts for Confirmed, Pending, Completed, Cancelled, No-show');
      // Five Completed on Wednesday: a 0-8 scale, y = 250 - count / 8 * 202.
      assert.deepEqual(drawn.scale, ['0', '2', '4', '6', '8']);
      assert.deepEqual(drawn.series.Completed, [224.75, 250, 123.75, 199.5, 250, 250, 250]);
      assert.deepEqual(drawn.series.Confirmed, [199.5, 250, 250, 224.75, 224.75, 250, 250]);
      assert.equal(drawn.area, true);
      assert.deepEqual(drawn.weekdays, ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
      assert.equal(drawn.footer, 'Tick statuses to compare them. Cancelled and no-show bookings are included when selected.');

      // The status colours are the calendar's, in each theme.
      const colours = () => page.$$eval('#activity-chart [data-activity-series] .activity-line',
        (lines) => lines.map((line) => getComputedStyle(line).stroke));
      assert.deepEqual(await colours(), ['rgb(71, 135, 201)', 'rgb(168, 121, 35)', 'rgb(130, 104, 190)',
        'rgb(135, 147, 165)', 'rgb(189, 105, 131)']);
      await useTheme(page, 'dark');
      assert.deepEqual(await colours(), ['rgb(132, 186, 255)', 'rgb(226, 188, 116)', 'rgb(182, 160, 239)',
        'rgb(157, 170, 189)', 'rgb(228, 155, 178)']);
      await useTheme(page, 'light');

      // Marks on the other panels show that only the chart is drawn again;
      // the page stays where it was scrolled to.
      const mark = () => page.evaluate(() => {
        for (const id of ['booking-performance', 'overview-appointments']) document.getElementById(id).dataset.kept = 'yes';
      });
      const kept = () => page.evaluate(() => ['booking-performance', 'overview-appointments']
        .every((id) => document.getElementById(id).dataset.kept === 'yes'));
      await page.evaluate(() => document.getElementById('booking-activity').scrollIntoView({ behavior: 'instant' }));
      const scrolled = await page.evaluate(() => window.scrollY);
      await mark();

      // Unticking Completed drops its line; the scale falls to 0-4.
      await page.click('.activity-status[data-calendar-status="Completed"]');
      drawn = await chart(page);
      assert.equal(await focused(page), 'Completed');
      assert.deepEqual(drawn.boxes[2], ['Completed', false, false, '8']);
      assert.deepEqual(Object.keys(drawn.series), ['Confirmed', 'Pending', 'Cancelled', 'No-show']);
      assert.deepEqual(drawn.scale, ['0', '1', '2', '3', '4']);
      assert.equal(drawn.summary, '7 of 15 bookings · 4 statuses shown');
      assert.deepEqual([drawn.showAll, drawn.clear], [false, false]);

      // Keyboard: Space on the focused box ticks it again.
      await page.keyboard.press('Space');
      assert.equal(await focused(page), 'Completed');
      assert.equal((await chart(page)).boxes[2][1], true);

      await page.click('[data-activity-select="none"]');
      drawn = await chart(page);
      assert.equal(await focused(page), 'all');
      assert.deepEqual(drawn.boxes.map(([, ticked, selected, count]) => [ticked, selected, count]),
        [[false, false, '4'], [false, false, '1'], [false, false, '8'], [false, false, '1'], [false, false, '1']]);
      assert.deepEqual(Object.keys(drawn.series), []);
      assert.equal(drawn.area, false);
      assert.equal(drawn.summary, '0 of 15 bookings · 0 statuses shown');
      assert.equal(drawn.label, 'Daily booking counts for no selected statuses');
      assert.equal(drawn.footer, 'Tick a status above to display its line.');
      assert.deepEqual([drawn.showAll, drawn.clear], [false, true]);
      await screenshot(page, 'chart-cleared');

      await page.click('[data-activity-select="all"]');
      assert.equal(await focused(page), 'none');
      assert.equal((await chart(page)).summary, '15 of 15 bookings · 5 statuses shown');

      // Last week: two Confirmed on Thursday, one Cancelled on Tuesday.
      await page.selectOption('#activity-period', '-1');
      drawn = await chart(page);
      assert.equal(await focused(page), 'activity-period');
      assert.equal(drawn.range, 'Jun 2 – Jun 8 · 3 bookings');
      assert.deepEqual(drawn.boxes.map((box) => box[3]), ['2', '0', '0', '1', '0']);
      assert.deepEqual(drawn.series.Confirmed, [250, 250, 250, 149, 250, 250, 250]);
      assert.deepEqual(drawn.scale, ['0', '1', '2', '3', '4']);
      assert.equal(await page.evaluate(() => activityWeek), -1);

      assert.equal(await kept(), true, 'the other panels were not drawn again');
      assert.equal(await page.evaluate(() => window.scrollY), scrolled);

      // The week and the statuses are page state: a full render keeps them,
      // and a sign-out puts them back.
      await page.evaluate(() => render());
      assert.equal(await page.inputValue('#activity-period'), '-1');
      assert.deepEqual(problems, []);
    });

  withDocument('an empty day, and the clock turning while the Overview is shown', new BookingDocument().build(),
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openOverview(openWindow);
      const state = await dashboard(page);
      assert.deepEqual(state.banner, ['DAILY PLANNER', 'Thursday, June 12', 'Your schedule is clear today.']);
      assert.deepEqual(state.figures.map((figure) => figure[1]), ['0', '€0', '0', '€0']);
      assert.deepEqual(state.performance, [
        'Bookings 0 Scheduled and completed bookings',
        'Earnings · completed services €0.00 0 completed past bookings',
      ]);
      assert.equal(state.tableBadge, '0');
      assert.deepEqual(state.upNext, ['✧ UP NEXT', 'No upcoming visits', 'Your next appointment will appear here.',
        'Book an appointment ↗']);
      assert.deepEqual(state.employees, ['WO Workspace owner Owner 0 today']);
      assert.equal(state.employeePaging, '');
      const drawn = await chart(page);
      assert.equal(drawn.footer, 'No bookings recorded for this week.');
      assert.deepEqual(drawn.scale, ['0', '1', '2', '3', '4']);
      await screenshot(page, 'empty-day');

      // 09:41:30: the hour hand at 290.5 degrees; the minute hand at 246 when
      // drawn, then at 249 once the clock has ticked, with the date rewritten.
      const hands = () => page.$$eval('#reference-clock [data-clock-hand]',
        (lines) => lines.map((line) => line.getAttribute('transform')));
      assert.deepEqual(await page.evaluate(() => {
        render();
        return [...document.querySelectorAll('#reference-clock [data-clock-hand]')].map((line) => line.getAttribute('transform'));
      }), ['rotate(290.5 60 60)', 'rotate(246 60 60)']);
      await page.evaluate(() => { document.getElementById('day-banner-date').textContent = 'stale'; });
      await page.waitForFunction(() => document.getElementById('day-banner-date').textContent !== 'stale');
      assert.deepEqual(await hands(), ['rotate(290.5 60 60)', 'rotate(249 60 60)']);
      assert.equal(await page.textContent('#day-banner-date'), 'Thursday, June 12');

      // A hidden page stops the clock; shown again, it is set at once.
      const setVisibility = (state) => page.evaluate((shown) => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => shown });
        document.dispatchEvent(new Event('visibilitychange'));
      }, state);
      await setVisibility('hidden');
      await page.evaluate(() => { document.getElementById('day-banner-date').textContent = 'stale'; });
      await page.waitForTimeout(1500);
      assert.equal(await page.textContent('#day-banner-date'), 'stale');
      await setVisibility('visible');
      assert.equal(await page.textContent('#day-banner-date'), 'Thursday, June 12');

      await page.click('.up-next [data-action="new"]');
      await page.waitForFunction(() => document.getElementById('modal').open);
      assert.deepEqual(problems, []);
    }, { now: `${FIXED_TODAY}T09:41:30` });
});
