// The launch window's page in a real browser: the theme it chooses from the
// stored choice and the system's preference, the launch video that goes with
// it, and the start-up card's type.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { PATIENCE_MS } from './support/browser.mjs';
import { useBrowser } from './support/desk.mjs';

const browser = useBrowser();

describe('the splash theme and launch video', () => {
  const STORE = (value) => `localStorage.setItem('orvane-theme', ${JSON.stringify(value)});`;
  const NOTHING_STORED = "localStorage.removeItem('orvane-theme');";
  const STORAGE_REFUSED = `Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('refused', 'SecurityError'); } });`;
  const cases = [
    ['a stored dark theme wins over a light system', STORE('dark'), 'light', 'dark'],
    ['a stored light theme wins over a dark system', STORE('light'), 'dark', 'light'],
    ['without a stored theme a dark system chooses dark', NOTHING_STORED, 'dark', 'dark'],
    ['without a stored theme a light system chooses light', NOTHING_STORED, 'light', 'light'],
    ['unusable storage keeps the page light', STORAGE_REFUSED, 'dark', 'light'],
  ];
  for (const [name, storage, colorScheme, theme] of cases) {
    browser.test(name, async ({ desktop, openWindow }) => {
      await desktop.context.addInitScript(storage);
      const page = await openWindow('splash');
      await page.emulateMedia({ colorScheme });
      await page.reload();
      const shown = await page.evaluate(() => ({
        theme: document.body.dataset.theme,
        video: new URL(document.getElementById('launch-video').src).pathname,
      }));
      assert.deepEqual(shown, { theme, video: `/assets/launch-${theme}.webm` });
    });
  }

  browser.test('the muted video fades in once it has its first frame and plays once reported', async ({ openWindow }) => {
    const page = await openWindow('splash');
    await page.waitForFunction(() => {
      const element = document.getElementById('launch-video');
      return element.classList.contains('is-ready') && !element.paused;
    }, null, { timeout: PATIENCE_MS });
    const video = await page.evaluate(() => {
      const element = document.getElementById('launch-video');
      return { muted: element.muted, volume: element.volume };
    });
    assert.deepEqual(video, { muted: true, volume: 0 });
  });
});

describe('the start-up card in the launch window', () => {
  // The launch window's size (src/config/app_config.cpp).
  const SPLASH_WINDOW = { width: 800, height: 484 };
  // Each text of the card: its size in pixels at the default text scale, and
  // how many lines it takes.
  const TYPE = [
    ['.startup-eyebrow', '10.5px', 1],
    ['.startup-title', '46px', 2],
    ['.startup-version', '12.5px', 1],
    ['.startup-status', '12.5px', 1],
    ['.splash-motto', '10.5px', 2],
    ['.startup-footer', '11.5px', 1],
    ['.splash-enter', '11.5px', 1],
  ];

  for (const theme of ['light', 'dark']) {
    browser.test(`in the ${theme} theme every text has its own size and stays inside the card`, async ({ desktop, openWindow, screenshot }) => {
      await desktop.context.addInitScript(`localStorage.setItem('orvane-theme', '${theme}');`);
      const page = await openWindow('splash');
      await page.setViewportSize(SPLASH_WINDOW);
      const drawn = await page.evaluate((selectors) => {
        const card = document.querySelector('.startup-card').getBoundingClientRect();
        return selectors.map((selector) => {
          const element = document.querySelector(selector);
          const range = document.createRange();
          range.selectNodeContents(element);
          const lines = new Set(Array.from(range.getClientRects(), (rect) => Math.round(rect.bottom))).size;
          const box = element.getBoundingClientRect();
          const inside = box.left >= card.left && box.right <= card.right
            && box.top >= card.top && box.bottom <= card.bottom
            && element.scrollWidth <= element.clientWidth;
          return [selector, getComputedStyle(element).fontSize, lines, inside];
        });
      }, TYPE.map(([selector]) => selector));
      assert.deepEqual(drawn, TYPE.map((row) => [...row, true]));
      await screenshot(page, `start-up card, ${theme}`);
    });
  }
});
