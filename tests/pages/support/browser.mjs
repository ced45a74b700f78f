// Debian's chromium driven by playwright-core, showing the host's pages with
// the host object injected, as the program's windows show them.
//
// The pages' policy lets them talk to nothing but the command channel, so a
// page never fetches from the host: each invoke goes through a Playwright
// binding that forwards it, with the window label of the calling page, to
// POST /__host/invoke.

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // The program's windows pass the same, so the launch video may play.
  '--autoplay-policy=no-user-gesture-required',
];

export const PAGE_OF_WINDOW = { main: 'index.html', splash: 'splash.html' };

// Defined before any page script runs, the same object the program injects.
export const HOST_OBJECT_SCRIPT = `window.__ORVANE__ = { core: { invoke: (name, args) =>
  window.__orvaneInvoke(name, args ?? {}).then(r => r.ok ? r.value : Promise.reject(r.error)) } };`;

// Launches a browser with a fresh profile for the pages of `host`.
export async function launchBrowser(host) {
  const profile = await mkdtemp(path.join(tmpdir(), 'orvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    timezoneId: host.timeZone,
    env: { ...process.env, HOME: host.folders.home, TZ: host.timeZone },
  });
  const windowOfPage = new WeakMap();

  await context.exposeBinding('__orvaneInvoke', async ({ page }, name, args) => {
    const window = windowOfPage.get(page);
    if (!window) return { ok: false, error: 'This page belongs to no window.' };
    try {
      return await host.invoke(window, name, args);
    } catch (error) {
      return { ok: false, error: String(error.message ?? error) };
    }
  });
  await context.addInitScript(HOST_OBJECT_SCRIPT);

  return {
    context,

    // A new page showing the page of window `label` ("main" or "splash").
    async openWindow(label) {
      const file = PAGE_OF_WINDOW[label];
      if (!file) throw new Error(`no window "${label}"`);
      const page = await context.newPage();
      windowOfPage.set(page, label);
      await page.goto(new URL(file, host.url).href);
      return page;
    },

    async close() {
      try {
        await context.close();
      } finally {
        await rm(profile, { recursive: true, force: true });
      }
    },
  };
}
