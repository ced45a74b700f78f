// Key to paint: a real key press (page.keyboard, as the owner presses it)
// timed by the browser's own Event Timing, from the keydown's time stamp to
// the first frame presented after the handlers of the press ran (its keydown,
// keypress and the input or click they bring, which handle the key within
// one task and draw the page again). That is the interaction's duration as
// the browser reports it to a PerformanceObserver: the key's wait for the
// page, the page's script, style, layout, paint and the frame put on the
// screen. The browser reports it in steps of 8 ms and leaves out a press
// under 16 ms; a press with no entry within the patience below is
// unreported too. Unreported presses are counted apart and left out of the
// figures (keyToPaintFigures), so that their count is printed beside them.

import { median, percentile } from './median.mjs';

const REPORTED_FROM_MS = 16;
// How long the browser may take to report a press once its frame is painted.
const REPORT_PATIENCE_MS = 1_000;

// Starts noting each keydown's time stamp and the browser's timings of
// events, once per page.
export function watchKeyTiming(page) {
  return page.evaluate((threshold) => {
    if (window.keyTiming) return;
    const timing = { keydown: null, entries: [] };
    window.keyTiming = timing;
    addEventListener('keydown', (event) => { timing.keydown = event.timeStamp; }, true);
    new PerformanceObserver((list) => {
      for (const { name, startTime, duration } of list.getEntries()) timing.entries.push({ name, startTime, duration });
    }).observe({ type: 'event', durationThreshold: threshold });
  }, REPORTED_FROM_MS);
}

// Presses `key` and answers its key to paint in milliseconds, or null when
// the browser reported no timing of the press.
export async function timeKeyToPaint(page, key) {
  await page.evaluate(() => { window.keyTiming.entries.length = 0; });
  await page.keyboard.press(key);
  return page.evaluate(async ({ patience }) => {
    const timing = window.keyTiming;
    const pressed = timing.keydown;
    // The events of this press share the keydown's time stamp; its keyup
    // comes later and is its own wait.
    const ofPress = () => timing.entries.filter(({ name, startTime }) => name !== 'keyup'
      && Math.abs(startTime - pressed) < 1);
    const waitedFrom = performance.now();
    while (!ofPress().length && performance.now() - waitedFrom < patience) {
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    }
    const ends = ofPress().map(({ startTime, duration }) => startTime + duration);
    return ends.length ? Math.max(...ends) - pressed : null;
  }, { patience: REPORT_PATIENCE_MS });
}

// The figures of a series of timeKeyToPaint answers: the median and the
// `share`th percentile of the reported presses (null when none was), and how
// many presses went unreported.
export function keyToPaintFigures(times, share) {
  const reported = times.filter((time) => time !== null);
  return {
    median: reported.length ? median(reported) : null,
    high: reported.length ? percentile(reported, share) : null,
    reported: reported.length,
    unreported: times.length - reported.length,
  };
}
