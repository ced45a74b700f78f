// The launch hand-over in a real browser against the real core: the splash
// page reports, polls and offers Enter; the main page finishes the launch; the
// headless window model shows which window is up. Time passes by moving the
// host's clock, never by waiting for it.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser } from './support/browser.mjs';
import { startHost } from './support/host.mjs';

const PATIENCE_MS = 10_000;
const STARTING = 'Starting your desktop workspace…';
const READY = 'Your workspace is ready.';
const STILL_PREPARING = 'Still preparing your workspace…';

// Installed before the page's scripts run, whichever init script puts the
// host object in place first: every command the page sends is recorded with
// how it settled, and still reaches the host.
const RECORD_COMMANDS_SCRIPT = `(() => {
  const sent = [];
  window.__sentCommands = sent;
  const record = (host) => {
    const forward = host.core.invoke;
    host.core.invoke = (name, args) => {
      const entry = { name, state: 'pending' };
      sent.push(entry);
      return forward.call(host.core, name, args).then(
        (value) => { Object.assign(entry, { state: 'answered', value }); return value; },
        (error) => { Object.assign(entry, { state: 'refused', error }); throw error; });
    };
    return host;
  };
  if (window.__ORVANE__) { record(window.__ORVANE__); return; }
  let held;
  Object.defineProperty(window, '__ORVANE__', {
    configurable: true,
    get: () => held,
    set: (host) => { held = record(host); },
  });
})();`;

async function openRecordedWindow(browser, label) {
  const page = await browser.openWindow(label);
  await page.waitForFunction(() => Array.isArray(window.__sentCommands));
  return page;
}

// Resolves once the page has sent `name` at least `count` times and the last
// of them is in `state` ('pending', 'answered' or 'refused'); answers it.
function sentCommand(page, name, { state = 'answered', count = 1 } = {}) {
  return page.waitForFunction(([commandName, wanted, atLeast]) => {
    const matching = window.__sentCommands.filter((entry) => entry.name === commandName);
    const last = matching[matching.length - 1];
    return matching.length >= atLeast && last.state === wanted && { ...last };
  }, [name, state, count], { timeout: PATIENCE_MS }).then((handle) => handle.jsonValue());
}

function countSent(page, name) {
  return page.evaluate((commandName) =>
    window.__sentCommands.filter((entry) => entry.name === commandName).length, name);
}

function splashView(page) {
  return page.evaluate(() => ({
    enterDisabled: document.getElementById('splash-enter').disabled,
    status: document.getElementById('startup-status').textContent,
  }));
}

// Polls the window model until `check` holds for it; answers the model.
async function windowsWhen(host, check) {
  const deadline = Date.now() + PATIENCE_MS;
  for (;;) {
    const windows = await host.windows();
    if (check(windows)) return windows;
    if (Date.now() > deadline) throw new Error(`windows stayed ${JSON.stringify(windows)}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

const handedOver = (windows) =>
  windows.main.visible && windows.main.focused && windows.splash.closed;

// A host and a browser that record the commands the pages send.
async function startRecordedLaunch() {
  const host = await startHost();
  try {
    const browser = await launchBrowser(host);
    await browser.context.addInitScript(RECORD_COMMANDS_SCRIPT);
    return { host, browser };
  } catch (error) {
    await host.stop();
    throw error;
  }
}

// A host and a browser of its own for a test: the launch state only moves
// forward within one run of the program.
function launchTest(name, body) {
  test(name, async () => {
    const { host, browser } = await startRecordedLaunch();
    try {
      await body({ host, browser });
    } finally {
      await browser.close();
      await host.stop();
    }
  });
}

describe('the splash before the workspace has started', () => {
  let host;
  let browser;
  let splash;
  before(async () => {
    ({ host, browser } = await startRecordedLaunch());
    splash = await openRecordedWindow(browser, 'splash');
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('reports once painted and keeps Enter disabled while it polls', async () => {
    await sentCommand(splash, 'splash_ready');
    await sentCommand(splash, 'splash_can_enter', { count: 3 });
    assert.deepEqual(await splashView(splash), { enterDisabled: true, status: STARTING });
    assert.equal(await splash.textContent('#startup-version'), '1.0.0');
    const windows = await host.windows();
    assert.deepEqual([windows.splash.visible, windows.splash.focused], [true, true]);
    assert.equal(windows.main.visible, false);
  });

  test('answers an early Enter with "still preparing" and keeps it disabled', async () => {
    // The button is disabled, so a click can only come from a stale page.
    await splash.evaluate(() => { document.getElementById('splash-enter').disabled = false; });
    const polls = await countSent(splash, 'splash_can_enter');
    await splash.click('#splash-enter');
    const refused = await sentCommand(splash, 'splash_enter', { state: 'refused' });
    assert.equal(refused.error, 'Your workspace is still starting.');
    await sentCommand(splash, 'splash_can_enter', { count: polls + 1 });
    assert.deepEqual(await splashView(splash), { enterDisabled: true, status: STILL_PREPARING });
    const windows = await host.windows();
    assert.deepEqual([windows.main.visible, windows.splash.closed], [false, false]);
  });

  test('refuses the launch commands from the wrong window with their texts', async () => {
    const cases = [
      ['main', 'splash_ready', 'Only the splash can signal readiness'],
      ['main', 'splash_can_enter', 'Only the splash can check launch readiness'],
      ['main', 'splash_enter', 'Only the splash can request entry'],
      ['splash', 'finish_launch', 'Only the workspace can finish launch'],
    ];
    for (const [window, cmd, error] of cases) {
      assert.deepEqual(await host.invoke(window, cmd), { ok: false, error }, `${cmd} from ${window}`);
    }
    assert.deepEqual(await host.invoke('splash', 'splash_can_enter'), { ok: true, value: false });
  });
});

describe('entering from the splash', () => {
  let host;
  let browser;
  let splash;
  let main;
  before(async () => {
    ({ host, browser } = await startRecordedLaunch());
    splash = await openRecordedWindow(browser, 'splash');
    await sentCommand(splash, 'splash_ready');
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('the main page finishes the launch and Enter becomes ready', async () => {
    main = await openRecordedWindow(browser, 'main');
    await sentCommand(main, 'finish_launch', { state: 'pending' });
    assert.equal(await main.isHidden('#startup-screen'), true);
    await splash.waitForFunction(() => !document.getElementById('splash-enter').disabled,
      null, { timeout: PATIENCE_MS });
    assert.deepEqual(await splashView(splash), { enterDisabled: false, status: READY });
  });

  test('Enter shows main, closes the splash and lets finish_launch answer', async () => {
    await splash.click('#splash-enter');
    assert.deepEqual((await sentCommand(splash, 'splash_enter')).value, null);
    const windows = await windowsWhen(host, handedOver);
    assert.equal(windows.splash.visible, false);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });

  test('a later finish_launch answers at once once the owner has entered', async () => {
    assert.deepEqual(await host.invoke('main', 'finish_launch'), { ok: true, value: null });
    assert.deepEqual(await host.invoke('splash', 'splash_can_enter'), { ok: true, value: true });
  });
});

describe('the hand-over without Enter', () => {
  launchTest('comes 8 seconds after the splash reported', async ({ host, browser }) => {
    const splash = await openRecordedWindow(browser, 'splash');
    await sentCommand(splash, 'splash_ready');
    const main = await openRecordedWindow(browser, 'main');
    await sentCommand(main, 'finish_launch', { state: 'pending' });
    await splash.waitForFunction(() => !document.getElementById('splash-enter').disabled,
      null, { timeout: PATIENCE_MS });
    assert.equal((await host.windows()).main.visible, false);
    await host.setClock({ advance: 8 });
    await windowsWhen(host, handedOver);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });

  launchTest('comes 15 seconds after finish_launch when the splash never reported', async ({ host, browser }) => {
    const main = await openRecordedWindow(browser, 'main');
    await sentCommand(main, 'finish_launch', { state: 'pending' });
    // Well short of the 15 seconds, however long the page took to get here.
    await host.setClock({ advance: 12 });
    await new Promise((resolve) => setTimeout(resolve, 200));  // several checks of the core
    assert.equal((await host.windows()).main.visible, false);
    await host.setClock({ advance: 3 });
    await windowsWhen(host, handedOver);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });
});
