// The launch window's page in a real browser: the theme it chooses from the
// stored choice and the system's preference, and the launch video that goes
// with it.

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
