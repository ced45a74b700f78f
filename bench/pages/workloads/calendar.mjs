// The Calendar page: each of the four views rendered from its tab and stepped
// forward and back, timed from the click to the frame after it in the page's
// own clock. Each render groups the bookings of its range once, so every view
// stays within 100 ms however large the document. The calendar's state, the
// page and the document are left as they were.

import { median } from '../median.mjs';

const VIEWS = ['day', 'week', 'month', 'year'];
const GOAL_MS = 100;

// Milliseconds for showing `view` and for one step forward and one back.
function timeView(page, view) {
  return page.evaluate(async (shown) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const timeClick = async (selector) => {
      const button = document.querySelector(selector);
      const started = performance.now();
      button.click();
      await painted();
      return performance.now() - started;
    };
    // Every view is timed around today, where the document's bookings are
    // (a month step moves the anchor to the 1st).
    calendarAnchor = dateKey();
    const render = await timeClick(`[data-calendar-view="${shown}"]`);
    const forward = await timeClick('[data-calendar-step="1"]');
    const back = await timeClick('[data-calendar-step="-1"]');
    return { render, step: Math.max(forward, back) };
  }, view);
}

export async function measure(page, { rounds }) {
  const saved = await page.evaluate(() => {
    const state = { page, calendarView, calendarAnchor, calendarEmployee, calendarStatus };
    calendarAnchor = dateKey();
    calendarEmployee = '';
    calendarStatus = '';
    navigate('Calendar');
    return state;
  });
  const times = Object.fromEntries(VIEWS.map((view) => [view, { render: [], step: [], selected: '' }]));
  for (let round = 0; round < rounds; round += 1) {
    for (const view of VIEWS) {
      const { render, step } = await timeView(page, view);
      times[view].render.push(render);
      times[view].step.push(step);
      times[view].selected = await page.evaluate(() => document.querySelector('.calendar-range-count')?.textContent ?? '');
    }
  }
  await page.evaluate((state) => {
    ({ calendarView, calendarAnchor, calendarEmployee, calendarStatus } = state);
    calendarDayPages.clear();
    navigate(state.page);
  }, saved);

  const ms = (value) => `${value.toFixed(1)} ms`;
  const lines = VIEWS.map((view) =>
    `calendar ${view}: render ${ms(median(times[view].render))}, step ${ms(median(times[view].step))} (${times[view].selected})`);
  const slowest = Math.max(...VIEWS.flatMap((view) => [median(times[view].render), median(times[view].step)]));
  return { lines, goals: [[`every calendar view renders and steps within ${GOAL_MS} ms (slowest ${ms(slowest)})`, slowest <= GOAL_MS]] };
}
