// The main page in a real browser against the real core, through the
// program's own host object: calls reach the commands with the calling
// window's label, and answer or reject with plain texts.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { OWNER, useBrowser } from './support/desk.mjs';
import { projectVersion } from './support/host.mjs';

// Runs invoke in the page and reports how its promise settled.
function invokeInPage(page, name, args) {
  return page.evaluate(([commandName, commandArgs]) =>
    window.__ORVANE__.core.invoke(commandName, commandArgs).then(
      (value) => ({ value }),
      (error) => ({ error })),
  [name, args]);
}

const browser = useBrowser();

describe('the main page in the browser', () => {
  browser.test('shows the version the core answers, the project version', async ({ openWindow }) => {
    const page = await openWindow('main');
    const { value } = await invokeInPage(page, 'plugin:app|version');
    assert.equal(value, projectVersion());
    assert.equal(await page.evaluate('installedAppVersion'), value);
    assert.equal(await page.textContent('#startup-version'), value);
  });

  browser.test('the host object is in place before the page scripts run', async ({ openWindow }) => {
    const page = await openWindow('main');
    // The bridge script takes the host object once, at load.
    assert.equal(await page.evaluate('typeof window.desktop'), 'object');
    assert.equal(await page.evaluate('nativeHost === window.__ORVANE__'), true);
  });

  browser.test('a refused call rejects with the plain error text', async ({ openWindow }) => {
    const page = await openWindow('main');
    assert.deepEqual(await invokeInPage(page, 'nope', {}), { error: 'Command nope not found' });
    assert.deepEqual(await invokeInPage(page, 'plugin:window|set_title', { value: 'x' }),
      { error: 'Command plugin:window|set_title not allowed by ACL' });
  });

  browser.test('each page calls as its own window', async ({ openWindow }) => {
    const main = await openWindow('main');
    const splash = await openWindow('splash');
    assert.deepEqual(await invokeInPage(main, 'plugin:window|title'), { value: 'Orvane Bookings' });
    assert.deepEqual(await invokeInPage(splash, 'plugin:window|title'),
      { value: 'Starting Orvane Bookings' });
  });

  browser.test('the host object cannot be replaced by a page script', async ({ openWindow }) => {
    const page = await openWindow('main');
    const kept = await page.evaluate(() => {
      const host = window.__ORVANE__;
      try { window.__ORVANE__ = { core: { invoke: () => Promise.resolve('forged') } }; } catch {}
      try { host.core.invoke = () => Promise.resolve('forged'); } catch {}
      return window.__ORVANE__ === host && Object.isFrozen(host.core);
    });
    assert.equal(kept, true);
    assert.deepEqual(await invokeInPage(page, 'plugin:app|version'),
      { value: await page.evaluate('installedAppVersion') });
  });

  browser.test('a signed-in workspace loads its document through window.desktop', async ({ openWindow }) => {
    const page = await openWindow('main');
    const loaded = await page.evaluate(() => window.desktop.load());
    assert.deepEqual(loaded.clients.map((client) => client.name), ['Nimali Silva']);
    assert.deepEqual(loaded.appointments.map(({ date, time }) => [date, time]),
      [['2025-06-13', '10:00']]);
    const status = await page.evaluate(() => window.desktop.authStatus());
    assert.deepEqual([status.configured, status.signedIn, status.profile.email],
      [true, true, OWNER.email]);
  }, {
    document: new BookingDocument()
      .service({ name: 'Haircut', duration: 45, price: 2500 })
      .client({ name: 'Nimali Silva', phone: '0771234567' })
      .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, time: '10:00' })
      .build(),
  });
});
