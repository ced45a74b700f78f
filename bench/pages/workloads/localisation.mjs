// The interface languages: one translation pass into German over the largest
// page the workspace renders (of every sidebar page and calendar view, the
// one with the most elements), and a keystroke in the appointment search with
// German chosen beside the same keystroke in English, typed back to back in the
// same run. The pass must stay within 50 ms at the largest document and the
// German keystroke within 1.2 times the English one. Language, page, calendar
// view and filters are left as they were; nothing is stored.

import { median } from '../median.mjs';

const SEARCH = 'Client 12';
const PASS_GOAL_MS = 50;
const PASS_GOAL_SIZE = 19_000;
const KEYSTROKE_RATIO_GOAL = 1.2;

// The page (and calendar view) with the most elements, shown.
function showLargestPage(page) {
  return page.evaluate(async () => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const candidates = pages.flatMap((name) => (name === 'Calendar'
      ? ['day', 'week', 'month', 'year'].map((view) => [name, view]) : [[name, calendarView]]));
    let largest = null;
    for (const [name, view] of candidates) {
      calendarView = view;
      navigate(name);
      await painted();
      const elements = document.body.getElementsByTagName('*').length;
      if (!largest || elements > largest.elements) largest = { name, view, elements };
    }
    calendarView = largest.view;
    navigate(largest.name);
    await painted();
    return largest;
  });
}

// Milliseconds of one pass that translates the whole page from English into
// German, and of the pass after it, which finds nothing left to change.
function timePasses(page) {
  return page.evaluate(() => {
    interfaceLanguage = 'en';
    localizeInterface();
    interfaceLanguage = 'de';
    let started = performance.now();
    localizeInterface();
    const translating = performance.now() - started;
    started = performance.now();
    localizeInterface();
    return { translating, settled: performance.now() - started };
  });
}

// Keystrokes into the search, each from the input event to the frame after
// it. Every prefix of the search is typed once in each language, back to
// back, the language that goes first changing each round, so that a
// collection or a warming cache lands on both alike.
function timeKeystrokes(page, round) {
  return page.evaluate(async ([text, englishFirst]) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const times = { en: [], de: [] };
    const order = englishFirst ? ['en', 'de'] : ['de', 'en'];
    navigate('Appointments');
    await painted();
    for (let length = 1; length <= text.length; length += 1) {
      for (const code of order) {
        interfaceLanguage = code;
        const field = document.getElementById('search');
        field.value = text.slice(0, length);
        field.setSelectionRange(length, length);
        const started = performance.now();
        field.dispatchEvent(new Event('input', { bubbles: true }));
        await painted();
        times[code].push(performance.now() - started);
      }
    }
    return times;
  }, [SEARCH, round % 2 === 0]);
}

export async function measure(page, { rounds, size }) {
  const before = await page.evaluate(() => ({ page, calendarView, language: interfaceLanguage }));
  const largest = await showLargestPage(page);
  const translating = [];
  const settled = [];
  for (let round = 0; round < rounds; round += 1) {
    const pass = await timePasses(page);
    translating.push(pass.translating);
    settled.push(pass.settled);
  }
  const english = [];
  const german = [];
  for (let round = 0; round < rounds * 2; round += 1) {
    const times = await timeKeystrokes(page, round);
    english.push(...times.en);
    german.push(...times.de);
  }
  await page.evaluate(async (saved) => {
    interfaceLanguage = saved.language;
    calendarView = saved.calendarView;
    navigate(saved.page);
    localizeInterface();
  }, before);

  const ms = (value) => `${value.toFixed(1)} ms`;
  const passMs = median(translating);
  const ratio = median(german) / median(english);
  const where = largest.name === 'Calendar' ? `Calendar (${largest.view})` : largest.name;
  const goals = [[`search keystroke in German at most ${KEYSTROKE_RATIO_GOAL}× English (${ratio.toFixed(2)}×)`,
    ratio <= KEYSTROKE_RATIO_GOAL]];
  if (size.appointments === PASS_GOAL_SIZE) {
    goals.unshift([`translation pass within ${PASS_GOAL_MS} ms (${ms(passMs)})`, passMs <= PASS_GOAL_MS]);
  }
  return {
    lines: [
      `localisation: pass into German over ${where} (${largest.elements} elements) ${ms(passMs)}, `
        + `pass with nothing to change ${ms(median(settled))}; search keystroke English ${ms(median(english))}, `
        + `German ${ms(median(german))}`,
    ],
    goals,
  };
}
