// The Overview: opening it from another page (today's table, the week's
// chart, the month's bookings and earnings, the next visit and the team, all
// read from the whole document), a status box of the chart unticked and
// ticked again (the chart panel alone is drawn again), and the period switched
// to the year and back (the performance panel alone). Each figure runs from
// the call or event to the frame after it, in the page's own clock. The page,
// the Overview's controls and the document are left as they were.

import { median } from '../median.mjs';

const GOAL_MS = 100;

function timeRound(page) {
  return page.evaluate(async () => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const timed = async (act) => {
      const started = performance.now();
      act();
      await painted();
      return performance.now() - started;
    };
    const change = (selector, update) => () => {
      const field = document.querySelector(selector);
      update(field);
      field.dispatchEvent(new Event('change', { bubbles: true }));
    };
    navigate('Appointments');
    await painted();
    const open = await timed(() => navigate('Overview'));
    const box = '[data-activity-status="Completed"]';
    const untick = await timed(change(box, (field) => { field.checked = false; }));
    const tick = await timed(change(box, (field) => { field.checked = true; }));
    const year = await timed(change('#performance-period', (field) => { field.value = 'year'; }));
    const month = await timed(change('#performance-period', (field) => { field.value = 'month'; }));
    return {
      open, chart: Math.max(untick, tick), period: Math.max(year, month),
      today: document.querySelector('#overview-appointments .overview-count')?.textContent ?? '',
      week: document.querySelector('#booking-activity .overview-panel-sub')?.textContent ?? '',
    };
  });
}

export async function measure(page, { rounds, size }) {
  const saved = await page.evaluate(() => ({
    page, activityWeek, performancePeriod, visible: [...activityVisibleStatuses],
  }));
  await page.evaluate(() => {
    activityWeek = 0;
    performancePeriod = 'month';
    activityVisibleStatuses = new Set(activityStatuses);
  });
  const opened = [];
  const charts = [];
  const periods = [];
  let shown = { today: '', week: '' };
  for (let round = 0; round < rounds; round += 1) {
    const { open, chart, period, today, week } = await timeRound(page);
    opened.push(open);
    charts.push(chart);
    periods.push(period);
    shown = { today, week };
  }
  await page.evaluate((state) => {
    ({ activityWeek, performancePeriod } = state);
    activityVisibleStatuses = new Set(state.visible);
    navigate(state.page);
  }, saved);
  const open = median(opened);
  const sizeText = size.appointments.toLocaleString('en-GB');
  const ms = (value) => `${value.toFixed(1)} ms`;
  return {
    lines: [`overview: open ${ms(open)} (slowest ${ms(Math.max(...opened))}), chart status box ${ms(median(charts))}, performance period ${ms(median(periods))} (${shown.today} today; ${shown.week})`],
    goals: [[`overview opens within ${GOAL_MS} ms at ${sizeText} (${ms(open)})`, open <= GOAL_MS]],
  };
}
