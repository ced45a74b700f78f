// Text size and keyboard shortcuts in the browser against the real core: the
// stored text scale and its fall-backs, the size buttons and keys (also on the
// sign-in screen), the shortcut switch and its sidebar hints across a reload,
// the page keys and what pauses them (dialogs, held keys, AltGr), and the
// header's Shortcuts dialog. Screenshots of the dialog, the Settings panel and
// the workspace at 140 % in both themes at 600 and 1440 pixels go to the
// run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { OWNER, useBrowser } from './support/desk.mjs';
import { openWorkspace, scrollsSideways, useTheme } from './support/workspace-page.mjs';
import { openSettingsSection } from './support/settings-page.mjs';

const SIDEBAR_KEYS = { Overview: '1', Appointments: '2', Calendar: '3', Clients: '4', Services: '5',
  Employees: '6', 'Waiting list': 'W', Reports: 'R', Settings: 'S' };
const SEEDED_MARK = 'orvane-test-seeded';

// A small shop, so the pages at 140 % have something to show.
function smallShop() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 0, time: '11:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 2, time: '09:30', status: 'Pending' })
    .build();
}

// Puts `entries` into the page's local storage before its first load, as a
// preference kept from an earlier run of the program; later reloads keep
// whatever the page stored since.
async function storeBeforeLoad(desktop, entries) {
  await desktop.context.addInitScript(([seed, mark]) => {
    try {
      if (location.protocol === 'about:' || localStorage.getItem(mark) !== null) return;
      for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, value);
      localStorage.setItem(mark, 'yes');
    } catch {
      // A page without storage has nothing to seed.
    }
  }, [entries, SEEDED_MARK]);
}

// The text scale as the page applies it: the page's number, the body's
// property, the body's font size and the stored text.
function appliedScale(page) {
  return page.evaluate(() => ({
    scale: interfaceScale,
    property: document.body.style.getPropertyValue('--text-scale'),
    bodyFont: getComputedStyle(document.body).fontSize,
    stored: localStorage.getItem('orvane-text-scale'),
  }));
}

function expectedScale(scale) {
  return {
    scale, property: String(scale / 100), bodyFont: `${Math.round(14 * scale) / 100}px`, stored: String(scale),
  };
}

function currentPage(page) {
  return page.textContent('#page-label');
}

async function reloadWorkspace(page) {
  await page.reload();
  await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
}

function hintedButtons(page) {
  return page.$$eval('#nav [aria-keyshortcuts]',
    (buttons) => buttons.map((button) => [button.dataset.page, button.getAttribute('aria-keyshortcuts')]));
}

// A key press the way the page receives it, for modifier states Playwright's
// keyboard does not set (AltGr).
function dispatchKey(page, init) {
  return page.evaluate((options) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...options });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  }, init);
}

// Where two of the header's parts overlap, or a part leaves the window.
function headerCollisions(page) {
  return page.evaluate(() => {
    const header = document.querySelector('.header');
    const parts = [...header.querySelectorAll('.breadcrumb, .save-indicator, .header-right > *')]
      .filter((part) => part.getClientRects().length > 0)
      .map((part) => ({ name: part.className || part.tagName, box: part.getBoundingClientRect() }));
    const faults = [];
    for (const { name, box } of parts) {
      if (box.left < 0 || box.right > document.documentElement.clientWidth) faults.push(`${name} leaves the window`);
    }
    parts.forEach((first, index) => parts.slice(index + 1).forEach((second) => {
      const a = first.box;
      const b = second.box;
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) {
        faults.push(`${first.name} overlaps ${second.name}`);
      }
    }));
    return faults;
  });
}

// Elements of `selector` whose text is cut off sideways.
function clippedTexts(page, selector) {
  return page.$$eval(selector, (elements) => elements
    .filter((element) => element.scrollWidth > element.clientWidth + 1)
    .map((element) => element.textContent.trim()));
}

const browser = useBrowser();

describe('text size', () => {
  browser.test('a stored scale starts the page at the nearest step, within 80 to 140 per cent',
    async ({ desktop, openWindow }) => {
      await storeBeforeLoad(desktop, { 'orvane-text-scale': '115' });
      const { page, problems } = await openWorkspace(openWindow);
      assert.deepEqual(await appliedScale(page), expectedScale(120));
      for (const [stored, scale] of [['200', 140], ['abc', 100], ['0', 100], ['84', 80]]) {
        await page.evaluate((value) => localStorage.setItem('orvane-text-scale', value), stored);
        await reloadWorkspace(page);
        assert.deepEqual(await appliedScale(page), expectedScale(scale), `stored ${stored}`);
      }
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the panel\'s buttons and the size keys step by ten and stop at the bounds',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'reading');
      const output = page.locator('.reading-panel [data-scale-value]');
      assert.equal(await output.textContent(), '100%');
      const smaller = page.getByRole('button', { name: 'Smaller text' });
      for (const expected of ['90%', '80%', '80%']) {
        await smaller.click();
        assert.equal(await output.textContent(), expected);
      }
      assert.deepEqual(await appliedScale(page), expectedScale(80));
      await page.getByRole('button', { name: 'Larger text' }).click();
      assert.equal(await output.textContent(), '90%');
      await page.getByRole('button', { name: 'Reset' }).click();
      assert.equal(await output.textContent(), '100%');

      // [key chord, scale after]
      for (const [chord, scale] of [
        ['Control+Alt+=', 110], ['Control+Alt++', 120], ['Meta+Alt+=', 130], ['Control+Alt+=', 140],
        ['Control+Alt+=', 140], ['Control+Alt+-', 130], ['Control+Alt+0', 100], ['Control+=', 100],
        ['Alt+=', 100],
      ]) {
        await page.keyboard.press(chord);
        assert.equal((await appliedScale(page)).scale, scale, chord);
      }
      assert.equal(await output.textContent(), '100%');
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the size keys work on the sign-in screen, where the page keys do nothing',
    async ({ host, openWindow }) => {
      const registered = await host.invoke('main', 'auth_register', OWNER);
      assert.equal(registered.ok, true, registered.error);
      const page = await openWindow('main');
      await page.locator('#startup-screen').waitFor({ state: 'hidden' });
      await page.locator('#auth-screen .auth-layout').waitFor();
      assert.equal(await page.textContent('#auth-screen h1'), 'Welcome back.');

      await page.keyboard.press('Control+Alt+=');
      await page.keyboard.press('Control+Alt+=');
      assert.deepEqual(await appliedScale(page), expectedScale(120));
      await page.keyboard.press('Control+Alt+2');
      await page.keyboard.press('Control+Alt+N');
      assert.equal(await page.locator('dialog[open]').count(), 0);
      assert.equal(await page.locator('.shell').isHidden(), true);
      await page.keyboard.press('Control+Alt+0');
      assert.deepEqual(await appliedScale(page), expectedScale(100));
    });
});

describe('keyboard shortcuts', () => {
  browser.test('the page keys open their pages, F the search, and unknown keys do nothing',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      assert.deepEqual(await hintedButtons(page), Object.entries(SIDEBAR_KEYS)
        .map(([name, key]) => [name, `Control+Alt+${key} Meta+Alt+${key}`]));

      // [key chord, page shown after]
      for (const [chord, shown] of [
        ['Control+Alt+W', 'Waiting list'], ['Control+Alt+R', 'Reports'], ['Control+Alt+S', 'Settings'],
        ['Control+Alt+3', 'Calendar'], ['Meta+Alt+5', 'Services'], ['Control+Alt+7', 'Services'],
        ['Control+Alt+X', 'Services'], ['Control+Shift+2', 'Services'], ['Control+Alt+1', 'Overview'],
      ]) {
        await page.keyboard.press(chord);
        assert.equal(await currentPage(page), shown, chord);
      }
      await page.keyboard.press('Control+Alt+F');
      assert.equal(await currentPage(page), 'Appointments');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'search');
      assert.deepEqual(problems, []);
    }, { document: smallShop() });

  browser.test('N opens a new booking, Q too, and no page key works while a dialog is open',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const dialog = page.locator('#modal');
      await page.keyboard.press('Control+Alt+N');
      assert.equal(await dialog.evaluate((element) => element.open), true);
      assert.equal(await page.textContent('#modal-title'), 'New appointment');

      await page.keyboard.press('Control+Alt+2');
      await page.keyboard.press('Control+Alt+N');
      assert.equal(await currentPage(page), 'Overview');
      await page.keyboard.press('Control+Alt+=');
      assert.equal((await appliedScale(page)).scale, 110, 'the size keys still work');
      await page.click('[data-cancel-appointment]');
      assert.equal(await dialog.evaluate((element) => element.open), false);

      // Until the pass scanner is part of the page, Q opens the dialog alone.
      await page.keyboard.press('Control+Alt+Q');
      assert.equal(await dialog.evaluate((element) => element.open), true);
      assert.deepEqual(problems, []);
    }, { document: smallShop() });

  browser.test('a held key navigates once and AltGr never counts as the chord', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.down('2');
    assert.equal(await currentPage(page), 'Appointments');
    await page.evaluate(() => navigate('Calendar'));
    await page.keyboard.down('2');
    await page.keyboard.down('2');
    assert.equal(await currentPage(page), 'Calendar', 'the repeats are ignored');
    for (const key of ['2', 'Alt', 'Control']) await page.keyboard.up(key);

    // [key, AltGr held, handled, page after, scale after]
    for (const [key, altGraph, handled, shown, scale] of [
      ['4', true, false, 'Calendar', 100], ['=', true, false, 'Calendar', 100], ['0', true, false, 'Calendar', 100],
      ['4', false, true, 'Clients', 100], ['=', false, true, 'Clients', 110],
    ]) {
      const prevented = await dispatchKey(page, { key, ctrlKey: true, altKey: true, modifierAltGraph: altGraph });
      assert.equal(prevented, handled, `${key} AltGr ${altGraph}`);
      assert.equal(await currentPage(page), shown, `${key} AltGr ${altGraph}`);
      assert.equal((await appliedScale(page)).scale, scale, `${key} AltGr ${altGraph}`);
    }
    assert.deepEqual(problems, []);
  }, { signedIn: true });

  browser.test('with shortcuts off the page keys and hints are gone, across a reload, until turned on',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'reading');
      const toggle = page.getByRole('checkbox', { name: 'Enable keyboard shortcuts' });
      assert.equal(await toggle.isChecked(), true);
      await toggle.uncheck();
      const offState = async (why) => {
        assert.deepEqual(await hintedButtons(page), [], why);
        assert.equal(await page.locator('#nav.shortcuts-disabled').count(), 1, why);
        await page.keyboard.press('Control+Alt+2');
        assert.equal(await currentPage(page), 'Settings', why);
      };
      await offState('switched off');
      assert.equal(await page.evaluate(() => localStorage.getItem('orvane-shortcuts')), 'off');

      await reloadWorkspace(page);
      await openSettingsSection(page, 'reading');
      assert.equal(await toggle.isChecked(), false);
      await offState('after a reload');
      await page.keyboard.press('Control+Alt+=');
      assert.equal((await appliedScale(page)).scale, 100, 'the size keys are off too');

      await page.evaluate(() => localStorage.setItem('orvane-shortcuts', 'no'));
      await reloadWorkspace(page);
      assert.equal((await hintedButtons(page)).length, 9);
      await page.keyboard.press('Control+Alt+2');
      assert.equal(await currentPage(page), 'Appointments');

      await openSettingsSection(page, 'reading');
      await toggle.uncheck();
      await toggle.check();
      assert.equal(await page.evaluate(() => localStorage.getItem('orvane-shortcuts')), 'on');
      assert.equal((await hintedButtons(page)).length, 9);
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the header\'s Shortcuts button opens the list; Got it, × and Escape close it',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const button = page.locator('.header-right > .shortcuts-button');
      assert.equal(await button.textContent(), 'Shortcuts');
      assert.equal(await page.locator('.header-right > :first-child').getAttribute('class'), 'shortcuts-button');
      assert.equal(await button.locator('svg.line-icon').count(), 1);
      const dialog = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
      assert.equal(await dialog.isVisible(), false);

      for (const close of [
        () => page.getByRole('button', { name: 'Got it' }).click(),
        () => page.getByRole('button', { name: 'Close shortcuts' }).click(),
        () => page.keyboard.press('Escape'),
      ]) {
        await button.click();
        await dialog.waitFor();
        await close();
        await dialog.waitFor({ state: 'hidden' });
      }

      await button.click();
      assert.deepEqual(await dialog.locator('dt').allTextContents(), [
        'New appointment', 'Scan customer QR', 'Search appointments', ...Object.keys(SIDEBAR_KEYS),
        'Larger / smaller text', 'Reset text size',
      ]);
      assert.equal(await dialog.locator('.eyebrow').textContent(), 'AT YOUR FINGERTIPS');
      await page.keyboard.press('Control+Alt+2');
      assert.equal(await currentPage(page), 'Overview', 'the page keys pause under the dialog');
      assert.deepEqual(problems, []);
    }, { signedIn: true });
});

describe('the look', () => {
  browser.test('the dialog, the Settings panel and the workspace at 140 % in both themes and widths',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      for (const width of [1440, 600]) {
        await page.setViewportSize({ width, height: 900 });
        for (const theme of ['light', 'dark']) {
          await useTheme(page, theme);
          await page.evaluate(() => { navigate('Overview'); finishEntrances(); });
          assert.deepEqual(await headerCollisions(page), [], `header ${width} ${theme}`);
          assert.deepEqual(await clippedTexts(page, '.breadcrumb'), [], `breadcrumb ${width} ${theme}`);

          await page.click('.shortcuts-button');
          const box = await page.locator('#shortcuts-dialog').boundingBox();
          assert.equal(Math.round(box.width), Math.min(500, width - 32), `dialog width at ${width}`);
          assert.deepEqual(await clippedTexts(page, '#shortcuts-dialog :is(dt, dd, h2, p)'), []);
          await screenshot(page, `shortcuts-dialog-${width}-${theme}`);
          await page.keyboard.press('Escape');

          await page.evaluate(() => { navigate('Settings'); selectSettingsSection('reading'); finishEntrances(); });
          assert.equal(await scrollsSideways(page), false, `settings ${width} ${theme}`);
          assert.deepEqual(await clippedTexts(page, '.reading-panel :is(dt, dd, button, output, label)'), []);
          await screenshot(page, `settings-${width}-${theme}`);
        }
      }

      await page.evaluate(() => setInterfaceScale(140));
      for (const width of [1440, 600]) {
        await page.setViewportSize({ width, height: 900 });
        for (const name of ['Overview', 'Appointments', 'Settings']) {
          await page.evaluate((shown) => { navigate(shown); finishEntrances(); }, name);
          assert.equal(await scrollsSideways(page), false, `${name} at 140 % ${width}`);
          assert.deepEqual(await headerCollisions(page), [], `header at 140 % ${width}`);
          assert.deepEqual(await clippedTexts(page, '.breadcrumb'), [], `breadcrumb at 140 % ${width}`);
          await screenshot(page, `workspace-140-${name}-${width}`);
        }
        await page.evaluate(() => { navigate('Overview'); finishEntrances(); });
        await page.click('.shortcuts-button');
        assert.deepEqual(await clippedTexts(page, '#shortcuts-dialog :is(dt, dd, h2, p)'), []);
        await screenshot(page, `shortcuts-dialog-140-${width}`);
        await page.keyboard.press('Escape');
      }
      // A small window: the dialog keeps 12 pixels clear on each side, as
      // every dialog does on a narrow window.
      await page.setViewportSize({ width: 400, height: 800 });
      await page.click('.shortcuts-button');
      assert.equal(Math.round((await page.locator('#shortcuts-dialog').boundingBox()).width), 376);
      assert.deepEqual(problems, []);
    }, { document: smallShop() });

  // Between the wide window and the narrow layout the header grows compact in
  // steps (the Shortcuts button's and the theme choices' names, the
  // breadcrumb's root, the save indicator's words); the page's name stays whole.
  browser.test('the header keeps the page\'s name whole at every width beside the sidebar, at 100 and 140 %',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      for (const scale of [100, 140]) {
        await page.evaluate((value) => setInterfaceScale(value), scale);
        for (const width of [1440, 1280, 1100, 1000, 960, 901]) {
          await page.setViewportSize({ width, height: 700 });
          await page.evaluate(() => { navigate('Appointments'); finishEntrances(); });
          assert.deepEqual(await headerCollisions(page), [], `header at ${width}, ${scale} %`);
          assert.deepEqual(await clippedTexts(page, '#page-label, .breadcrumb'), [], `breadcrumb at ${width}, ${scale} %`);
          assert.ok(await page.isVisible('#page-label'), `page name at ${width}, ${scale} %`);
        }
        await screenshot(page, `header-901-${scale}`);
      }
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('right to left, the keys keep to the end side of each row', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.evaluate(() => setInterfaceDirection('rtl'));
    for (const [where, open] of [
      ['dialog', () => page.click('.shortcuts-button')],
      ['panel', () => page.evaluate(() => { navigate('Settings'); selectSettingsSection('reading'); finishEntrances(); })],
    ]) {
      await open();
      const container = where === 'dialog' ? '#shortcuts-dialog' : '.reading-panel';
      const [label, key] = await page.evaluate((selector) => [
        document.querySelector(`${selector} dt`).getBoundingClientRect(),
        document.querySelector(`${selector} dd kbd`).getBoundingClientRect(),
      ].map((box) => ({ left: box.left, right: box.right })), container);
      assert.ok(key.right <= label.left, `${where}: the key ${JSON.stringify(key)} is left of ${JSON.stringify(label)}`);
      await screenshot(page, `rtl-${where}`);
      if (where === 'dialog') await page.keyboard.press('Escape');
    }
    assert.deepEqual(problems, []);
  }, { signedIn: true });
});
