// The main page's window frame in a real browser against the real core: the
// in-page controls and drag surfaces send the window commands, and the
// headless window model shows what they did.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser } from './support/browser.mjs';
import { startHost } from './support/host.mjs';

const FRAME_CLASSES = ['access-borderless', 'native-access-frame', 'native-workspace-frame'];

// Wraps the page's host object so that every command the page sends is
// recorded and can be waited for; the commands still reach the host.
function recordCommands(page) {
  return page.evaluate(() => {
    const core = window.__ORVANE__.core;
    const forward = core.invoke;
    const sent = [];
    const pending = [];
    core.invoke = (name, args) => {
      sent.push({ name, args });
      const answer = forward(name, args);
      pending.push(answer.catch(() => {}));
      return answer;
    };
    // Resolves the commands sent since the last call once all are answered.
    window.takeSentCommands = async () => {
      await Promise.all(pending.splice(0));
      return sent.splice(0);
    };
  });
}

const takeSent = (page) => page.evaluate(() => window.takeSentCommands());
const actionsOf = (sent) => sent.map(({ name, args }) =>
  (name === 'access_window_action' ? args.action : `${name} ${JSON.stringify(args)}`));

function frameClasses(page) {
  return page.evaluate((names) => names.filter((name) => document.body.classList.contains(name)),
    FRAME_CLASSES);
}

async function setFrame(page, borderless) {
  await page.evaluate((value) => setAccessWindow(value), borderless);
  return takeSent(page);
}

// Dispatches a press on the first element matching `selector`; answers
// whether the page prevented its default.
function press(page, selector, { type = 'mousedown', ...init } = {}) {
  return page.evaluate(([target, eventType, eventInit]) => {
    const Event = eventType.startsWith('pointer') ? PointerEvent : MouseEvent;
    const event = new Event(eventType,
      { bubbles: true, cancelable: true, button: 0, detail: 1, ...eventInit });
    return !document.querySelector(target).dispatchEvent(event);
  }, [selector, type, init]);
}

async function mainWindow(host) {
  return (await host.windows()).main;
}

// What two maximise toggles should leave behind, from the current state (an
// earlier test may have left the window maximised).
async function twoToggles(host) {
  const { maximized } = await mainWindow(host);
  return [!maximized, maximized];
}

describe('the window frame of the main page', () => {
  let host;
  let browser;
  let page;
  before(async () => {
    host = await startHost();
    browser = await launchBrowser(host);
    page = await browser.openWindow('main');
    await recordCommands(page);
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  const accessBar = () => page.locator('.access-window-bar');
  const workspaceControls = () => page.locator('.workspace-window-controls');
  const dragStrip = () => page.locator('.workspace-drag-strip');

  test('builds its controls at load but shows none and sends nothing', async () => {
    assert.equal(await accessBar().count(), 1);
    assert.equal(await workspaceControls().count(), 1);
    assert.equal(await dragStrip().count(), 1);
    for (const part of [accessBar(), workspaceControls(), dragStrip()]) {
      assert.equal(await part.isVisible(), false);
    }
    assert.deepEqual(await takeSent(page), []);
    assert.equal((await mainWindow(host)).decorated, true);
  });

  test('the access frame shows the bar at the top right and drops the system frame', async () => {
    const sent = await setFrame(page, true);
    assert.deepEqual(actionsOf(sent), ['set_access_window {"borderless":true}']);
    assert.deepEqual(await frameClasses(page), ['access-borderless', 'native-access-frame']);
    assert.equal((await mainWindow(host)).decorated, false);

    assert.equal(await accessBar().isVisible(), true);
    assert.equal(await workspaceControls().isVisible(), false);
    assert.equal(await accessBar().getAttribute('aria-label'), 'Window controls');
    // Fixed boxes sit in the page's width, without a scroll bar.
    const pageWidth = await page.evaluate(() => document.documentElement.clientWidth);
    const box = await accessBar().boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height], [pageWidth - 24 - 132, 16, 132, 32]);
  });

  test('the bar keeps its buttons left to right on a right-to-left page', async () => {
    await page.evaluate(() => { document.documentElement.dir = 'rtl'; });
    try {
      const left = async (action) =>
        (await accessBar().locator(`[data-access-window="${action}"]`).boundingBox()).x;
      const [minimize, maximize, close] =
        await Promise.all(['minimize', 'maximize', 'close'].map(left));
      assert.ok(minimize < maximize && maximize < close, `${minimize} ${maximize} ${close}`);
    } finally {
      await page.evaluate(() => { document.documentElement.dir = ''; });
    }
  });

  test('the access bar minimises, and maximises and restores in turn', async () => {
    await accessBar().getByRole('button', { name: 'Minimize window' }).click();
    assert.deepEqual(actionsOf(await takeSent(page)), ['minimize']);
    assert.equal((await mainWindow(host)).minimized, true);

    const maximize = accessBar().getByRole('button', { name: 'Maximize or restore window' });
    for (const maximized of await twoToggles(host)) {
      await maximize.click();
      assert.deepEqual(actionsOf(await takeSent(page)), ['maximize']);
      assert.equal((await mainWindow(host)).maximized, maximized);
    }
  });

  test('the workspace frame shows its own controls on a still frameless window', async () => {
    const sent = await setFrame(page, false);
    assert.deepEqual(actionsOf(sent), ['set_access_window {"borderless":true}']);
    assert.deepEqual(await frameClasses(page), ['native-workspace-frame']);
    assert.equal((await mainWindow(host)).decorated, false);
    assert.equal(await accessBar().isVisible(), false);
    assert.equal(await workspaceControls().isVisible(), true);

    const maximize =
      workspaceControls().getByRole('button', { name: 'Maximize or restore window' });
    for (const maximized of await twoToggles(host)) {
      await maximize.click();
      assert.deepEqual(actionsOf(await takeSent(page)), ['maximize']);
      assert.equal((await mainWindow(host)).maximized, maximized);
    }
  });

  test('a double click on the drag strip maximises, the next one restores', async () => {
    await setFrame(page, false);
    for (const maximized of await twoToggles(host)) {
      await dragStrip().dblclick();
      assert.deepEqual(actionsOf(await takeSent(page)), ['drag', 'maximize']);
      assert.equal((await mainWindow(host)).maximized, maximized);
    }
  });

  describe('presses on the workspace header', () => {
    before(async () => {
      await setFrame(page, false);
      await page.evaluate(() => {
        document.querySelector('.shell').hidden = false;
        document.querySelector('.shell .header').innerHTML =
          '<p class="crumb">Overview <strong>today</strong></p>' +
          '<button type="button"><span class="label">New booking</span></button>' +
          '<input value="search"><select><option>All</option></select><textarea></textarea>' +
          '<a href="#help"><span>Help</span></a><div contenteditable="true"><b>note</b></div>' +
          '<span class="saved">Saved on this device</span>' +
          '<span class="avatar"><img alt="" src="assets/app-icon.svg"></span>';
      });
    });

    // [target, press, what the page sends]
    const PRESSES = [
      ['.header .crumb', {}, ['drag']],
      ['.header .crumb strong', {}, ['drag']],
      ['.header', {}, ['drag']],
      ['.header .crumb', { detail: 2 }, ['maximize']],
      ['.header button .label', {}, []],
      ['.header input', {}, []],
      ['.header select', {}, []],
      ['.header textarea', {}, []],
      ['.header a span', {}, []],
      ['.header [contenteditable] b', {}, []],
      ['.header .saved', {}, []],
      ['.header .avatar img', {}, []],
      ['.header .crumb', { button: 2 }, []],
      ['.header .crumb', { button: 1 }, []],
      ['.header .crumb', { type: 'pointerdown', pointerType: 'touch', isPrimary: true }, ['drag']],
      ['.header .crumb', { type: 'pointerdown', pointerType: 'pen', isPrimary: true }, ['drag']],
      ['.header .crumb', { type: 'pointerdown', pointerType: 'touch', isPrimary: false }, []],
      ['.header .crumb', { type: 'pointerdown', pointerType: 'mouse', isPrimary: true }, []],
      ['.header input', { type: 'pointerdown', pointerType: 'touch', isPrimary: true }, []],
    ];

    for (const [target, init, expected] of PRESSES) {
      test(`${JSON.stringify(init)} on ${target} sends ${JSON.stringify(expected)}`, async () => {
        const prevented = await press(page, target, init);
        assert.deepEqual(actionsOf(await takeSent(page)), expected);
        assert.equal(prevented, expected.length > 0, 'only a press that acts prevents the default');
      });
    }

    test('a double click on the header maximises, the next one restores', async () => {
      for (const maximized of await twoToggles(host)) {
        await page.locator('.header .crumb').dblclick();
        assert.deepEqual(actionsOf(await takeSent(page)), ['drag', 'maximize']);
        assert.equal((await mainWindow(host)).maximized, maximized);
      }
    });

    test('a real click on a header button moves nothing', async () => {
      await page.locator('.header button').click();
      assert.deepEqual(await takeSent(page), []);
    });
  });

  describe('presses on the access screen', () => {
    before(async () => {
      await page.evaluate(() => {
        document.getElementById('auth-screen').innerHTML =
          '<div class="auth-layout">' +
          '<div class="auth-story"><a class="brand" href="#brand">' +
          '<img alt="" src="assets/app-icon.svg">' +
          '<span>Orvane</span></a><h2>Beautifully planned.</h2></div>' +
          '<div class="auth-entry"><div class="auth-theme"><span>Theme</span></div>' +
          '<div class="auth-form-wrap"><p>Owner access</p></div>' +
          '<form><p>Inside the form</p></form><label>Label</label>' +
          '<p class="trust"><a href="#terms">Terms</a> and a note</p></div></div>';
      });
    });

    const PRESSES = [
      ['.auth-story h2', ['drag']],
      ['.auth-layout', ['drag']],
      ['.auth-story .brand img', ['drag']],
      ['.auth-story .brand span', ['drag']],
      ['.trust', ['drag']],
      ['.trust a', []],
      ['.auth-theme span', []],
      ['.auth-form-wrap p', []],
      ['form p', []],
      ['label', []],
    ];

    for (const [target, expected] of PRESSES) {
      test(`a press on ${target} in the access frame sends ${expected}`, async () => {
        await setFrame(page, true);
        const prevented = await press(page, `#auth-screen ${target}`);
        assert.deepEqual(actionsOf(await takeSent(page)), expected);
        assert.equal(prevented, expected.length > 0);
      });
    }

    test('outside the access frame the access screen drags nothing', async () => {
      await setFrame(page, false);
      assert.equal(await press(page, '#auth-screen .auth-story h2'), false);
      assert.deepEqual(await takeSent(page), []);
    });
  });

  test('a refused frame leaves the system frame and shows no in-page controls', async () => {
    await page.evaluate(() => {
      const core = window.__ORVANE__.core;
      const forward = core.invoke;
      core.invoke = (name, args) => (name === 'set_access_window'
        ? Promise.reject('The window manager refused.')
        : forward(name, args));
      window.restoreInvoke = () => { core.invoke = forward; };
    });
    try {
      for (const [borderless, classes] of [[true, ['access-borderless']], [false, []]]) {
        await setFrame(page, borderless);
        assert.deepEqual(await frameClasses(page), classes);
        for (const part of [accessBar(), workspaceControls(), dragStrip()]) {
          assert.equal(await part.isVisible(), false);
        }
      }
    } finally {
      await page.evaluate(() => window.restoreInvoke());
    }
  });

  // Last: the main window is gone afterwards.
  test('the close button closes the main window', async () => {
    await setFrame(page, false);
    await workspaceControls().getByRole('button', { name: 'Close window' }).click();
    assert.deepEqual(actionsOf(await takeSent(page)), ['close']);
    const windows = await host.windows();
    assert.equal(windows.main.closed, true);
    assert.equal(windows.splash.closed, false);
  });
});
