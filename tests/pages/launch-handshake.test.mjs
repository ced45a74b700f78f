// The launch hand-over in a real browser against the real core: the splash
// page reports, polls and offers Enter; the main page finishes the launch; the
// headless window model shows which window is up. Time passes by moving the
// host's clock, never by waiting for it.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { PATIENCE_MS, countSent, sentCommand } from './support/browser.mjs';
import { useBrowser } from './support/desk.mjs';

const STARTING = 'Starting your desktop workspace…';
const READY = 'Your workspace is ready.';
const STILL_PREPARING = 'Still preparing your workspace…';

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

// The splash once it has reported, and the main page once it has finished
// the launch and the splash offers Enter.
async function readyToEnter(openWindow) {
  const splash = await openWindow('splash');
  await sentCommand(splash, 'splash_ready');
  const main = await openWindow('main');
  await sentCommand(main, 'finish_launch', { state: 'pending' });
  await splash.waitForFunction(() => !document.getElementById('splash-enter').disabled,
    null, { timeout: PATIENCE_MS });
  return { splash, main };
}

const browser = useBrowser();

// The core's launch waits run on the host's monotonic clock. It stands still
// in these tests, so a slow machine never lets a wait run out by itself.
function launchTest(name, body) {
  browser.test(name, async (desk) => {
    await desk.host.setClock({ stopMonotonic: true });
    await body(desk);
  });
}

describe('the splash before the workspace has started', () => {
  launchTest('reports once painted and keeps Enter disabled while it polls', async ({ host, openWindow }) => {
    const splash = await openWindow('splash');
    await sentCommand(splash, 'splash_ready');
    await sentCommand(splash, 'splash_can_enter', { count: 3 });
    assert.deepEqual(await splashView(splash), { enterDisabled: true, status: STARTING });
    assert.equal(await splash.textContent('#startup-version'),
      await splash.evaluate('installedAppVersion'));
    const windows = await host.windows();
    assert.deepEqual([windows.splash.visible, windows.splash.focused], [true, true]);
    assert.equal(windows.main.visible, false);
  });

  launchTest('answers an early Enter with "still preparing" and keeps it disabled', async ({ host, openWindow }) => {
    const splash = await openWindow('splash');
    await sentCommand(splash, 'splash_can_enter');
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

  launchTest('refuses the launch commands from the wrong window with their texts', async ({ host }) => {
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
  launchTest('the main page finishes the launch and Enter becomes ready', async ({ openWindow }) => {
    const { splash, main } = await readyToEnter(openWindow);
    assert.equal(await main.isHidden('#startup-screen'), true);
    assert.deepEqual(await splashView(splash), { enterDisabled: false, status: READY });
  });

  launchTest('Enter shows main, closes the splash and lets finish_launch answer', async ({ host, openWindow }) => {
    const { splash, main } = await readyToEnter(openWindow);
    await splash.click('#splash-enter');
    assert.deepEqual((await sentCommand(splash, 'splash_enter')).value, null);
    const windows = await windowsWhen(host, handedOver);
    assert.equal(windows.splash.visible, false);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });

  launchTest('Enter takes the focus once it is offered, so the Return key enters', async ({ host, openWindow, screenshot }) => {
    const { splash, main } = await readyToEnter(openWindow);
    assert.equal(await splash.evaluate(() => document.activeElement?.id), 'splash-enter');
    await screenshot(splash, 'enter-focused');
    await splash.keyboard.press('Enter');
    assert.deepEqual((await sentCommand(splash, 'splash_enter')).value, null);
    await windowsWhen(host, handedOver);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });

  launchTest('a later finish_launch answers at once once the owner has entered', async ({ host, openWindow }) => {
    const { splash, main } = await readyToEnter(openWindow);
    await splash.click('#splash-enter');
    await sentCommand(main, 'finish_launch');
    assert.deepEqual(await host.invoke('main', 'finish_launch'), { ok: true, value: null });
    assert.deepEqual(await host.invoke('splash', 'splash_can_enter'), { ok: true, value: true });
  });
});

describe('the hand-over without Enter', () => {
  launchTest('comes 8 seconds after the splash reported', async ({ host, openWindow }) => {
    const { main } = await readyToEnter(openWindow);
    assert.equal((await host.windows()).main.visible, false);
    await host.setClock({ advance: 8 });
    await windowsWhen(host, handedOver);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });

  launchTest('comes 15 seconds after finish_launch when the splash never reported', async ({ host, openWindow }) => {
    const main = await openWindow('main');
    await sentCommand(main, 'finish_launch', { state: 'pending' });
    // Sent is not yet received: the call still travels through node and HTTP
    // to the core, which starts its 15 seconds on arrival. On a busy machine
    // a clock moved before that arrival would be counted for nothing.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    // Well short of the 15 seconds, however long the page took to get here.
    await host.setClock({ advance: 12 });
    await new Promise((resolve) => setTimeout(resolve, 200));  // several checks of the core
    assert.equal((await host.windows()).main.visible, false);
    await host.setClock({ advance: 3 });
    await windowsWhen(host, handedOver);
    assert.deepEqual((await sentCommand(main, 'finish_launch')).value, null);
  });
});
