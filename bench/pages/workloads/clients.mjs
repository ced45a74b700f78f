// The Clients page: opening it (each client's bookings count and last
// booking, from an index of the bookings built once per render) and typing a
// name into its search, one keystroke at a time, each of which rebuilds the
// page with the filters applied. Each figure runs from the call or event to
// the frame after it, in the page's own clock. The page, its filters and the
// document are left as they were.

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

function timeKeystrokes(page) {
  return page.evaluate(async (text) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const times = [];
    for (let length = 1; length <= text.length; length += 1) {
      const field = document.getElementById('client-name-filter');
      field.value = text.slice(0, length);
      field.setSelectionRange(length, length);
      const started = performance.now();
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      times.push(performance.now() - started);
    }
    const listed = document.querySelector('.client-count')?.textContent.split(' · ')[0] ?? '';
    clientNameFilter = '';
    return { times, listed };
  }, SEARCH);
}

export async function measure(page, { rounds, size }) {
  const before = await page.evaluate(() => page);
  const opened = [];
  const keystrokes = [];
  let listed = '';
  for (let round = 0; round < rounds; round += 1) {
    opened.push(await timeOpening(page));
    const typed = await timeKeystrokes(page);
    keystrokes.push(...typed.times);
    listed = typed.listed;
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
