// The main page's window frame in a real browser against the real core: the
// in-page controls and drag surfaces send the window commands, and the
// headless window model shows what they did.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { forgetSent, sentCommand, takeSent } from './support/browser.mjs';
import { useBrowser } from './support/desk.mjs';

const FRAME_CLASSES = ['access-borderless', 'native-access-frame', 'native-workspace-frame'];
const REFUSED = 'The window manager refused.';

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

// The main page once it has started (its finish_launch sent and still
// waiting for the hand-over), with nothing recorded yet.
async function openMain(openWindow) {
  const page = await openWindow('main');
  await sentCommand(page, 'finish_launch', { state: 'pending' });
  await forgetSent(page);
  return page;
}

const accessBar = (page) => page.locator('.access-window-bar');
const workspaceControls = (page) => page.locator('.workspace-window-controls');
const dragStrip = (page) => page.locator('.workspace-drag-strip');
const inPageControls = (page) => [accessBar(page), workspaceControls(page), dragStrip(page)];

// The main page in the workspace frame, its header holding one of each kind of
// control beside plain text.
async function workspaceHeaderPage(openWindow) {
  const page = await openMain(openWindow);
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
  return page;
}

// The main page in the access frame, its access screen holding the sign-in
// layout's artwork, controls and links.
async function accessScreenPage(openWindow) {
  const page = await openMain(openWindow);
  await setFrame(page, true);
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
  return page;
}

// Clicks or double-clicks `target` twice: the first maximises the fresh
// window, the second restores it, each sending `expected`.
async function assertMaximiseToggles(page, host, target, expected, action = 'click') {
  for (const maximized of [true, false]) {
    await target[action]();
    assert.deepEqual(actionsOf(await takeSent(page)), expected);
    assert.equal((await mainWindow(host)).maximized, maximized);
  }
}

const browser = useBrowser();

describe('the window frame of the main page', () => {
  // The first access screen of a start asks for the access frame, once.
  browser.test('builds its controls at load and starts in the access frame', async ({ host, openWindow }) => {
    const page = await openWindow('main');
    await sentCommand(page, 'finish_launch', { state: 'pending' });
    for (const part of inPageControls(page)) assert.equal(await part.count(), 1);
    assert.equal(await accessBar(page).isVisible(), true);
    assert.equal(await workspaceControls(page).isVisible(), false);
    const frames = (await takeSent(page)).filter(({ name }) => name === 'set_access_window');
    assert.deepEqual(frames.map(({ args }) => args), [{ borderless: true }]);
    assert.equal((await mainWindow(host)).decorated, false);
  });

  browser.test('the access frame shows the bar at the top right and drops the system frame', async ({ host, openWindow }) => {
    const page = await openMain(openWindow);
    const sent = await setFrame(page, true);
    assert.deepEqual(actionsOf(sent), ['set_access_window {"borderless":true}']);
    assert.deepEqual(await frameClasses(page), ['access-borderless', 'native-access-frame']);
    assert.equal((await mainWindow(host)).decorated, false);

    assert.equal(await accessBar(page).isVisible(), true);
    assert.equal(await workspaceControls(page).isVisible(), false);
    assert.equal(await accessBar(page).getAttribute('aria-label'), 'Window controls');
    // Fixed boxes sit in the page's width, without a scroll bar.
    const pageWidth = await page.evaluate(() => document.documentElement.clientWidth);
    const box = await accessBar(page).boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height], [pageWidth - 24 - 132, 16, 132, 32]);
  });

  browser.test('the bar keeps its buttons left to right on a right-to-left page', async ({ openWindow }) => {
    const page = await openMain(openWindow);
    await setFrame(page, true);
    await page.evaluate(() => { document.documentElement.dir = 'rtl'; });
    const left = async (action) =>
      (await accessBar(page).locator(`[data-access-window="${action}"]`).boundingBox()).x;
    const [minimize, maximize, close] = await Promise.all(['minimize', 'maximize', 'close'].map(left));
    assert.ok(minimize < maximize && maximize < close, `${minimize} ${maximize} ${close}`);
  });

  browser.test('the access bar minimises, and maximises and restores in turn', async ({ host, openWindow }) => {
    const page = await openMain(openWindow);
    await setFrame(page, true);
    await accessBar(page).getByRole('button', { name: 'Minimize window' }).click();
    assert.deepEqual(actionsOf(await takeSent(page)), ['minimize']);
    assert.equal((await mainWindow(host)).minimized, true);

    const maximize = accessBar(page).getByRole('button', { name: 'Maximize or restore window' });
    await assertMaximiseToggles(page, host, maximize, ['maximize']);
  });

  browser.test('the workspace frame shows its own controls on a still frameless window', async ({ host, openWindow }) => {
    const page = await openMain(openWindow);
    const sent = await setFrame(page, false);
    assert.deepEqual(actionsOf(sent), ['set_access_window {"borderless":true}']);
    assert.deepEqual(await frameClasses(page), ['native-workspace-frame']);
    assert.equal((await mainWindow(host)).decorated, false);
    assert.equal(await accessBar(page).isVisible(), false);
    assert.equal(await workspaceControls(page).isVisible(), true);

    const maximize =
      workspaceControls(page).getByRole('button', { name: 'Maximize or restore window' });
    await assertMaximiseToggles(page, host, maximize, ['maximize']);
  });

  browser.test('a double click on the drag strip maximises, the next one restores', async ({ host, openWindow }) => {
    const page = await openMain(openWindow);
    await setFrame(page, false);
    await assertMaximiseToggles(page, host, dragStrip(page), ['drag', 'maximize'], 'dblclick');
  });

  describe('presses on the workspace header', () => {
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

    // Walked in one page: a press leaves nothing behind that the next one reads.
    browser.test('each press sends what its target and kind call for, and only those prevent the default',
      async ({ openWindow }) => {
        const page = await workspaceHeaderPage(openWindow);
        for (const [target, init, expected] of PRESSES) {
          const what = `${JSON.stringify(init)} on ${target}`;
          const prevented = await press(page, target, init);
          assert.deepEqual(actionsOf(await takeSent(page)), expected, what);
          assert.equal(prevented, expected.length > 0, `${what}: only a press that acts prevents the default`);
        }
      });

    browser.test('a double click on the header maximises, the next one restores', async ({ host, openWindow }) => {
      const page = await workspaceHeaderPage(openWindow);
      await assertMaximiseToggles(page, host, page.locator('.header .crumb'), ['drag', 'maximize'],
        'dblclick');
    });

    browser.test('a real click on a header button moves nothing', async ({ openWindow }) => {
      const page = await workspaceHeaderPage(openWindow);
      await page.locator('.header button').click();
      assert.deepEqual(await takeSent(page), []);
    });
  });

  describe('presses on the access screen', () => {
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

    browser.test('a press in the access frame drags from the artwork and text, never from a control',
      async ({ openWindow }) => {
        const page = await accessScreenPage(openWindow);
        for (const [target, expected] of PRESSES) {
          const prevented = await press(page, `#auth-screen ${target}`);
          assert.deepEqual(actionsOf(await takeSent(page)), expected, target);
          assert.equal(prevented, expected.length > 0, target);
        }
      });

    browser.test('outside the access frame the access screen drags nothing', async ({ openWindow }) => {
      const page = await accessScreenPage(openWindow);
      await setFrame(page, false);
      assert.equal(await press(page, '#auth-screen .auth-story h2'), false);
      assert.deepEqual(await takeSent(page), []);
    });
  });

  browser.test('a refused frame leaves the system frame and shows no in-page controls', async ({ desktop, openWindow }) => {
    const page = await openMain(openWindow);
    desktop.refuse('set_access_window', REFUSED);
    for (const [borderless, classes] of [[true, ['access-borderless']], [false, []]]) {
      const sent = await setFrame(page, borderless);
      assert.deepEqual(sent.map(({ state, error }) => [state, error]), [['refused', REFUSED]]);
      assert.deepEqual(await frameClasses(page), classes);
      for (const part of inPageControls(page)) assert.equal(await part.isVisible(), false);
    }
  });

  browser.test('the close button closes the main window', async ({ host, openWindow }) => {
    const page = await openMain(openWindow);
    await setFrame(page, false);
    await workspaceControls(page).getByRole('button', { name: 'Close window' }).click();
    assert.deepEqual(actionsOf(await takeSent(page)), ['close']);
    const windows = await host.windows();
    assert.equal(windows.main.closed, true);
    assert.equal(windows.splash.closed, false);
  });
});
