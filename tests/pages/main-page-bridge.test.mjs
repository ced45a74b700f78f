// The main page in a real browser against the real core: the injected host
// object reaches the commands with the calling window's label, and answers
// or rejects with plain texts.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser } from './support/browser.mjs';
import { startHost } from './support/host.mjs';

// Runs invoke in the page and reports how its promise settled.
function invokeInPage(page, name, args) {
  return page.evaluate(([commandName, commandArgs]) =>
    window.__ORVANE__.core.invoke(commandName, commandArgs).then(
      (value) => ({ value }),
      (error) => ({ error })),
  [name, args]);
}

describe('the main page in the browser', () => {
  let host;
  let browser;
  let mainPage;
  before(async () => {
    host = await startHost();
    browser = await launchBrowser(host);
    mainPage = await browser.openWindow('main');
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('the core answers the version the page was built with', async () => {
    assert.deepEqual(await invokeInPage(mainPage, 'plugin:app|version'), { value: '1.0.0' });
    const pageVersion = await mainPage.evaluate(
      'typeof installedAppVersion === "undefined" ? undefined : installedAppVersion');
    assert.equal(pageVersion, '1.0.0');
  });

  test('the host object is in place before the page scripts run', async () => {
    // The bridge script takes the host object once, at load.
    assert.equal(await mainPage.evaluate('typeof window.desktop'), 'object');
  });

  test('a refused call rejects with the plain error text', async () => {
    assert.deepEqual(await invokeInPage(mainPage, 'nope', {}),
      { error: 'Command nope not found' });
    assert.deepEqual(await invokeInPage(mainPage, 'plugin:window|set_title', { value: 'x' }),
      { error: 'Command plugin:window|set_title not allowed by ACL' });
  });

  test('each page calls as its own window', async () => {
    const splashPage = await browser.openWindow('splash');
    try {
      assert.deepEqual(await invokeInPage(mainPage, 'plugin:window|title'),
        { value: 'Orvane Bookings' });
      assert.deepEqual(await invokeInPage(splashPage, 'plugin:window|title'),
        { value: 'Starting Orvane Bookings' });
    } finally {
      await splashPage.close();
    }
  });
});
