// The Clients page: opening it (each client's bookings count and last
// booking, from an index of the bookings built once per render) and typing a
// name into its search, one keystroke at a time, each of which rebuilds the
// page with the filters applied. Each figure runs from the call or event to
// the frame after it, in the page's own clock. The page, its filters and the
// document are left as they were.

import { timeKeystrokes } from '../keystrokes.mjs';
import { median } from '../median.mjs';

const GOAL_MS = 500;
const SEARCH = 'Client 12';

function timeOpening(page) {
  return page.evaluate(async () => {
    const started = performance.now();
    navigate('Clients');
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return performance.now() - started;
  });
}

export async function measure(page, { rounds, size }) {
  const before = await page.evaluate(() => page);
  const opened = [];
  const keystrokes = [];
  let listed = '';
  for (let round = 0; round < rounds; round += 1) {
    opened.push(await timeOpening(page));
    const typed = await timeKeystrokes(page, { fieldId: 'client-name-filter', text: SEARCH, countSelector: '.client-count' });
    keystrokes.push(...typed.times);
    listed = typed.listed.split(' · ')[0];
    await page.evaluate(() => { clientNameFilter = ''; });
  }
  await page.evaluate((shown) => navigate(shown), before);
  const open = median(opened);
  const keystroke = median(keystrokes);
  const slowest = Math.max(...keystrokes);
  const sizeText = size.appointments.toLocaleString('en-GB');
  const ms = (value) => `${value.toFixed(1)} ms`;
  return {
    lines: [`clients page: open ${ms(open)}, search keystroke ${ms(keystroke)} (slowest ${ms(slowest)}; "${SEARCH}" lists ${listed})`],
    goals: [
      [`clients page open within ${GOAL_MS} ms at ${sizeText} (${ms(open)})`, open <= GOAL_MS],
      [`clients search keystroke within ${GOAL_MS} ms at ${sizeText} (slowest ${ms(slowest)})`, slowest <= GOAL_MS],
    ],
  };
}
