// The Appointments page: typing a client's name into the search, one
// keystroke at a time (each rebuilds the page), and paging through the
// table. Each figure runs from the event to the frame after it, in the page's
// own clock. The page, its filters and the document are left as they were.

import { timeKeystrokes } from '../keystrokes.mjs';
import { median } from '../median.mjs';

const SEARCH = 'Client 12';
const PAGE_STEPS = 5;

function timePaging(page, steps) {
  return page.evaluate(async (count) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const times = [];
    for (let step = 0; step < count; step += 1) {
      const next = document.querySelector('.table-pagination [data-paging-role="next"]');
      if (!next || next.disabled) break;
      const started = performance.now();
      next.click();
      await painted();
      times.push(performance.now() - started);
    }
    return times;
  }, steps);
}

export async function measure(page, { rounds }) {
  const before = await page.evaluate(() => page);
  const opened = [];
  const keystrokes = [];
  const paging = [];
  let listed = '';
  for (let round = 0; round < rounds; round += 1) {
    opened.push(await page.evaluate(async () => {
      const started = performance.now();
      navigate('Appointments');
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return performance.now() - started;
    }));
    paging.push(...await timePaging(page, PAGE_STEPS));
    const typed = await timeKeystrokes(page, { fieldId: 'search', text: SEARCH, countSelector: '.appointment-count' });
    keystrokes.push(...typed.times);
    listed = typed.listed;
  }
  await page.evaluate((shown) => navigate(shown), before);
  const ms = (value) => `${value.toFixed(1)} ms`;
  return {
    lines: [
      `appointment list: open ${ms(median(opened))}, next table page ${ms(median(paging))}, search keystroke ${ms(median(keystrokes))} (slowest ${ms(Math.max(...keystrokes))}; "${SEARCH}" lists ${listed})`,
    ],
    goals: [],
  };
}
