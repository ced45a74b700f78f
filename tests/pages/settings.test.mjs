// The Settings page in the browser against the real core: the frame's
// navigation opens every section and the choice holds across renders and
// page changes; the shop form refuses a blank name and hours out of order,
// keeps a document's own category, currency and default status, closes days
// and saves through the core; what the owner typed outlives an earlier save
// finishing meanwhile; a browser check that fails in a hidden section opens
// that section; the header's theme switch and the appearance choices agree;
// the labels follow the interface language and the arrows turn right to
// left. Screenshots of every section at 1440 and 600 pixels in both themes go
// to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { countSent } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { holdAQuickStatusChange, releaseSaves } from './support/saves.mjs';
import { openSettingsSection } from './support/settings-page.mjs';
import { openWorkspace, scrollsSideways, useTheme } from './support/workspace-page.mjs';

const SECTIONS = [
  ['business', 'Shop profile'], ['hours', 'Opening hours'], ['bookings', 'Booking preferences'],
  ['appearance', 'APPEARANCE'], ['language', 'Language'], ['reading', 'Text size & shortcuts'],
  ['updates', 'App updates'], ['account', 'Account & security'], ['data', 'Backups & recovery'],
  ['guide', 'Getting started'], ['userguide', 'User guide'],
];
const FORM_SECTIONS = ['business', 'hours', 'bookings'];
const OPEN_WEEK = Array.from({ length: 7 }, (_, day) => ({ closed: day === 0, open: '09:00', close: '18:00' }));
const HOSTILE_STATUS = '<img src=x onerror=alert(1)>';

// A document whose category and currency are not among the form's choices.
function importedShop() {
  const document = new BookingDocument({ currency: 'JPY' }).build();
  Object.assign(document.settings, {
    category: 'Barber', email: 'hello@lumen.example', phone: '0771234567', address: '12 Galle Road',
    website: '', hours: OPEN_WEEK,
  });
  return document;
}

// What the frame shows: the keys of the visible sections, whether the shop
// form and its save row are visible, and the navigation's current button.
function frameState(page) {
  return page.evaluate(() => {
    const shown = (element) => Boolean(element) && element.getClientRects().length > 0;
    return {
      sections: [...document.querySelectorAll('.settings-content [data-settings-section]')]
        .filter(shown).map((section) => section.dataset.settingsSection),
      form: shown(document.querySelector('#shop-form .settings-save-actions')),
      current: [...document.querySelectorAll('[data-settings-target]')]
        .filter((button) => button.getAttribute('aria-current') === 'page')
        .map((button) => button.dataset.settingsTarget),
    };
  });
}

function expectedState(key) {
  return { sections: [key], form: FORM_SECTIONS.includes(key), current: [key] };
}

async function submitShopForm(page) {
  await page.click('#shop-form .settings-save-actions button[type="submit"]');
}

const browser = useBrowser();

describe('the settings frame', () => {
  browser.test('every section opens from the navigation, and the last chosen one survives renders and pages',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Settings"]');
      assert.deepEqual(await frameState(page), expectedState('business'), 'first opening');
      const navigation = page.getByRole('complementary', { name: 'Settings sections' });
      assert.deepEqual(await navigation.locator('.settings-option-label').allTextContents(),
        SECTIONS.map(([, label]) => label));
      assert.deepEqual(await navigation.locator('.settings-option').evaluateAll((buttons) => buttons.map((button) =>
        [button.querySelectorAll('svg.line-icon').length, button.lastElementChild.textContent,
          button.lastElementChild.getAttribute('aria-hidden')])), SECTIONS.map(() => [1, '›', 'true']));

      for (const [key, label] of SECTIONS) {
        await navigation.getByRole('button', { name: label, exact: true }).click();
        assert.deepEqual(await frameState(page), expectedState(key), key);
        const headings = page.locator(`[data-settings-section="${key}"] h2`);
        assert.ok(await headings.count() >= 1, `${key} has a heading`);
        assert.deepEqual(await headings.evaluateAll((all) => all.map((heading) =>
          heading.classList.contains('settings-icon-heading') && heading.firstElementChild?.matches('svg.line-icon'))),
        Array(await headings.count()).fill(true), `${key}'s headings carry the icon`);
      }
      assert.deepEqual(await page.$$eval('[data-settings-target]', (buttons) =>
        buttons.map((button) => button.getAttribute('aria-current'))),
      [...Array(SECTIONS.length - 1).fill('false'), 'page']);

      // A value typed into one section is still there after visiting others.
      await navigation.getByRole('button', { name: 'Shop profile' }).click();
      await page.fill('[name="phone"]', '0112 345 678');
      await navigation.getByRole('button', { name: 'Backups & recovery' }).click();
      await navigation.getByRole('button', { name: 'Shop profile' }).click();
      assert.equal(await page.inputValue('[name="phone"]'), '0112 345 678');

      // Backups & recovery is reopened by a render, by another page and back,
      // and by the sidebar's account button.
      await navigation.getByRole('button', { name: 'Backups & recovery' }).click();
      for (const [why, step] of [
        ['a render', () => page.evaluate(() => render())],
        ['another page', async () => {
          await page.click('#nav [data-page="Appointments"]');
          assert.equal(await page.evaluate(() => selectSettingsSection('hours') ?? settingsSection), 'data');
          await page.click('#nav [data-page="Settings"]');
        }],
        ['the account button', () => page.click('#settings-shortcut')],
      ]) {
        await step();
        assert.deepEqual(await frameState(page), expectedState('data'), why);
      }

      // A key of no section shows nothing and marks no button.
      await page.evaluate(() => selectSettingsSection('nowhere'));
      assert.deepEqual(await frameState(page), { sections: [], form: false, current: [] });
      assert.deepEqual(problems, []);
    }, { signedIn: true });
});

describe('the shop form', () => {
  browser.test('refuses a blank name and hours out of order, keeps the document\'s choices, and saves',
    async ({ openWindow, host, desktop }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Settings"]');
      const before = await storedDocument(host);
      assert.equal(await page.inputValue('[name="category"]'), 'Barber');
      assert.deepEqual(await page.$$eval('[name="category"] option', (options) => options.map((option) => option.value)),
        ['Barber', 'Salon', 'Clinic', 'Consultant', 'Studio', 'Other']);
      assert.equal(await page.inputValue('[name="currency"]'), 'JPY', 'a currency the form does not list stays chosen');

      // Refusals: the text in the error line, nothing sent to the core.
      await page.fill('[name="business"]', '   ');
      await submitShopForm(page);
      assert.equal(await page.textContent('#shop-error'), 'Please enter a shop name.');
      await page.fill('[name="business"]', '  Harbour Nails  ');
      await openSettingsSection(page, 'hours');
      assert.equal(await page.inputValue('[name="business"]'), '  Harbour Nails  ', 'the form keeps the values');
      await page.fill('[name="open-1"]', '10:00');
      await page.fill('[name="close-1"]', '10:00');
      await submitShopForm(page);
      assert.equal(await page.textContent('#shop-error'),
        'Closing time must be after opening time for each open day.');
      assert.equal(await countSent(page, 'save_bookings'), 0);
      assert.deepEqual(await storedDocument(host), before);

      // The same times on a closed day are accepted and stored as shown.
      await page.check('[name="closed-1"]');
      await page.uncheck('[name="closed-0"]');
      await page.check('[name="enforceHours"]');
      await openSettingsSection(page, 'bookings');
      await page.selectOption('[name="bookingStatus"]', 'Pending');
      await submitShopForm(page);
      await waitForAlert(page, 'Shop settings saved');
      const { settings } = await storedDocument(host);
      assert.deepEqual(settings, {
        ...before.settings, business: 'Harbour Nails', currency: 'JPY', bookingStatus: 'Pending', enforceHours: true,
        hours: [{ closed: false, open: '09:00', close: '18:00' }, { closed: true, open: '10:00', close: '10:00' },
          ...OPEN_WEEK.slice(2)],
      });
      assert.equal(await page.textContent('#business-label'), 'Harbour Nails');
      assert.deepEqual(await frameState(page), expectedState('bookings'), 'the render keeps the section');
      assert.equal(await page.textContent('#shop-error'), '');
      assert.equal(await page.inputValue('[name="category"]'), 'Barber');

      // A save the core refuses changes nothing and leaves the form as typed.
      const saved = await storedDocument(host);
      await openSettingsSection(page, 'business');
      await page.fill('[name="business"]', 'Refused Name');
      desktop.refuse('save_bookings', 'Storage limit exceeded');
      await submitShopForm(page);
      await waitForAlert(page, 'Could not save. Your changes were not applied.');
      assert.equal(await page.inputValue('[name="business"]'), 'Refused Name');
      assert.equal(await page.evaluate(() => db.settings.business), 'Harbour Nails');
      assert.deepEqual(await storedDocument(host), saved);
      assert.deepEqual(problems, []);
    }, { document: importedShop() });

  browser.test('a stored currency or default status the form does not list is shown chosen, and saving another field keeps it',
    async ({ openWindow, host, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const before = await storedDocument(host);
      // Each select: its section, its choices after the stored value, the stored value.
      const selects = [
        ['currency', 'business', ['LKR', 'USD', 'EUR', 'GBP', 'INR', 'AUD'], 'JPY'],
        ['bookingStatus', 'bookings', ['Confirmed', 'Pending'], HOSTILE_STATUS],
      ];
      for (const [name, section, choices, stored] of selects) {
        await openSettingsSection(page, section);
        assert.equal(await page.inputValue(`[name="${name}"]`), stored, name);
        assert.deepEqual(await page.$$eval(`[name="${name}"] option`, (options) =>
          options.map((option) => [option.value, option.textContent, option.getAttribute('translate')])),
        [[stored, stored, 'no'], ...choices.map((choice) => [choice, choice, null])], name);
      }
      assert.equal(await page.locator('#shop-form img').count(), 0, 'a stored value never becomes markup');
      await openSettingsSection(page, 'business');
      await screenshot(page, 'unlisted-currency');

      await page.fill('[name="phone"]', '0112 345 678');
      await submitShopForm(page);
      await waitForAlert(page, 'Shop settings saved');
      assert.deepEqual((await storedDocument(host)).settings, { ...before.settings, phone: '0112 345 678' });
      // Drawn again from the saved document, each select still shows its value.
      for (const [name, section, , stored] of selects) {
        await openSettingsSection(page, section);
        assert.equal(await page.inputValue(`[name="${name}"]`), stored, `${name} after the save`);
      }

      // A listed choice is taken as usual, and the stored value is no longer offered once replaced.
      await openSettingsSection(page, 'business');
      await page.selectOption('[name="currency"]', 'USD');
      await submitShopForm(page);
      await page.waitForFunction(() => db.settings.currency === 'USD');
      assert.equal((await storedDocument(host)).settings.currency, 'USD');
      assert.deepEqual(await page.$$eval('[name="currency"] option', (options) => options.map((option) => option.value)),
        selects[0][2]);
      assert.deepEqual(problems, []);
    }, {
      document: (() => {
        const document = importedShop();
        document.settings.bookingStatus = HOSTILE_STATUS;
        return document;
      })(),
    });

  browser.test('what the owner typed outlives an earlier save finishing meanwhile; their save then keeps both changes',
    async ({ openWindow, host, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await holdAQuickStatusChange(page, 'a1', 'Completed');
      await openSettingsSection(page, 'hours');
      await page.check('[name="closed-6"]');
      await openSettingsSection(page, 'business');
      await page.fill('[name="business"]', 'Harbour Nails');
      await page.fill('[name="phone"]', '0112 345');
      await releaseSaves(page);
      await waitForAlert(page, 'Appointment status updated');

      assert.deepEqual([await page.inputValue('[name="business"]'), await page.inputValue('[name="phone"]'),
        await page.isChecked('[name="closed-6"]')], ['Harbour Nails', '0112 345', true]);
      assert.deepEqual(await frameState(page), expectedState('business'));
      // The caret is where the owner left it: typing goes on.
      assert.equal(await page.evaluate(() => document.activeElement?.name), 'phone');
      await page.keyboard.type(' 678');
      await screenshot(page, 'typed-after-earlier-save');
      await submitShopForm(page);
      await waitForAlert(page, 'Shop settings saved');
      const stored = await storedDocument(host);
      assert.deepEqual([stored.settings.business, stored.settings.phone, stored.settings.hours[6].closed],
        ['Harbour Nails', '0112 345 678', true]);
      assert.equal(stored.appointments[0].status, 'Completed');
      assert.equal(await page.textContent('#business-label'), 'Harbour Nails');
      assert.deepEqual(problems, []);
    }, {
      document: (() => {
        const document = new BookingDocument()
          .service({ name: 'Haircut', duration: 45, price: 2500 })
          .client({ name: 'Nimali Silva', phone: '0771234567' })
          .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, time: '10:00' })
          .build();
        document.settings.hours = OPEN_WEEK;
        return document;
      })(),
    });

  browser.test('a closed day disables its times, and a browser check that fails opens its section',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'hours');
      const times = (day) => page.$$eval(`[name="open-${day}"], [name="close-${day}"]`,
        (inputs) => inputs.map((input) => input.disabled));
      assert.deepEqual(await times(0), [true, true], 'Sunday is closed');
      await page.check('[name="closed-2"]');
      assert.deepEqual(await times(2), [true, true]);
      await page.uncheck('[name="closed-2"]');
      assert.deepEqual(await times(2), [false, false]);

      // Each case from a section other than the failing field's; with two
      // failing fields the first one's section opens.
      for (const [why, from, breakIt, opened, focused] of [
        ['an empty opening time', 'bookings', () => page.fill('[name="open-1"]', ''), 'hours', 'open-1'],
        ['an empty shop name', 'hours', () => page.fill('[name="business"]', ''), 'business', 'business'],
        ['an e-mail of the wrong form', 'bookings', () => page.fill('[name="email"]', 'not an address'),
          'business', 'email'],
      ]) {
        // A fresh form: a redraw keeps what the owner typed until the form is reset.
        await page.evaluate(() => { document.getElementById('shop-form').reset(); render(); });
        await openSettingsSection(page, opened);
        await breakIt();
        await openSettingsSection(page, from);
        await submitShopForm(page);
        assert.deepEqual(await frameState(page), expectedState(opened), why);
        assert.equal(await page.evaluate(() => document.activeElement?.name), focused, why);
      }
      await page.evaluate(() => { document.getElementById('shop-form').reset(); render(); });
      await openSettingsSection(page, 'hours');
      await page.fill('[name="open-3"]', '');
      await openSettingsSection(page, 'business');
      await page.fill('[name="business"]', '');
      await openSettingsSection(page, 'bookings');
      await submitShopForm(page);
      assert.deepEqual(await frameState(page), expectedState('business'), 'two failing fields');
      assert.equal(await countSent(page, 'save_bookings'), 0);
      assert.deepEqual(problems, []);
    }, { document: importedShop() });
});

describe('appearance', () => {
  browser.test('the header\'s switch and the appearance choices agree, and the choice is remembered',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'appearance');
      const state = () => page.evaluate(() => ({
        theme: document.body.dataset.theme,
        stored: localStorage.getItem('orvane-theme'),
        choices: [...document.querySelectorAll('#appearance-options .theme-choice')].map((choice) =>
          [choice.dataset.themeChoice, choice.getAttribute('aria-pressed'), choice.classList.contains('selected')]),
        header: [...document.querySelectorAll('.header .theme-switch-option')].map((option) =>
          [option.dataset.themeChoice, option.getAttribute('aria-pressed')]),
      }));
      const shows = (theme, stored = theme) => ({
        theme, stored,
        choices: [['light', String(theme === 'light'), theme === 'light'], ['dark', String(theme === 'dark'), theme === 'dark']],
        header: [['light', String(theme === 'light')], ['dark', String(theme === 'dark')]],
      });
      assert.deepEqual(await state(), shows('light'));
      assert.deepEqual(await page.locator('#appearance-options .theme-choice').evaluateAll((choices) =>
        choices.map((choice) => choice.textContent.replace(/\s+/g, ' ').trim())),
      ['Light Porcelain surfaces and powder blue', 'Dark Graphite surfaces and ice blue']);

      await page.locator('.header .theme-switch').getByRole('button', { name: 'Dark' }).click();
      assert.deepEqual(await state(), shows('dark'), 'the header switch');
      await page.reload();
      await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
      await openSettingsSection(page, 'appearance');
      assert.deepEqual(await state(), shows('dark'), 'after a reload');
      await page.locator('#appearance-options .theme-choice[data-theme-choice="light"]').click();
      assert.deepEqual(await state(), shows('light'), 'the panel choice');
      assert.deepEqual(problems, []);
    }, { signedIn: true });
});

describe('account and security', () => {
  browser.test('the panel\'s password form and sign-out button reach the account scripts', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openSettingsSection(page, 'account');
    const panel = page.locator('[data-settings-section="account"]');
    for (const [label, value] of [['Current password', 'lumen owner password'], ['New password', 'a new password'],
      ['Confirm new password', 'another password']]) {
      await panel.getByLabel(label, { exact: true }).fill(value);
    }
    await panel.getByRole('button', { name: 'Update password' }).click();
    assert.equal(await page.textContent('#password-error'), 'Your new passwords do not match.');
    assert.equal(await countSent(page, 'auth_password'), 0);

    await panel.getByRole('button', { name: 'Sign out of workspace ↗' }).click();
    await page.locator('#auth-screen .auth-layout').waitFor();
    assert.equal(await page.evaluate(() => workspaceReady), false);
    assert.deepEqual(problems, []);
  }, { signedIn: true });
});

describe('languages and directions', () => {
  browser.test('the navigation labels follow the language where it has them, and the arrows turn right to left',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'language');
      await page.selectOption('#interface-language', 'de');
      const labels = () => page.locator('.settings-option-label').allTextContents();
      await page.waitForFunction(() => document.querySelector('.settings-option-label').textContent !== 'Shop profile');
      const german = await labels();
      assert.deepEqual([german[0], german[3], german[4], german[7]],
        ['Geschäftsprofil', 'DARSTELLUNG', 'Sprache', 'Konto und Sicherheit']);
      assert.equal(german[6], 'App updates', 'a label without a translation stays English');
      assert.deepEqual(await frameState(page), expectedState('language'), 'the translated page keeps the section');

      await page.selectOption('#interface-direction', 'rtl');
      const arrows = await page.$$eval('.settings-option-arrow', (all) => all.map((arrow) => {
        const { a, b, c, d } = new DOMMatrix(getComputedStyle(arrow).transform);
        return [a, b, c, d].map((value) => Math.round(value)).join(' ');
      }));
      assert.deepEqual([...new Set(arrows)], ['-1 0 0 -1'], 'every arrow is turned half a turn');
      const [option, label, arrow] = await page.$eval('[data-settings-target="language"]', (button) =>
        [button, button.querySelector('.settings-option-label'), button.lastElementChild]
          .map((element) => element.getBoundingClientRect()).map(({ left, right }) => ({ left, right })));
      assert.ok(arrow.right < label.left && arrow.left >= option.left, 'the arrow stands at the end, on the left');
      await screenshot(page, 'german-right-to-left');
      assert.deepEqual(problems, []);
    }, { signedIn: true });
});

describe('the look', () => {
  // Visible texts of the frame that run out of their boxes.
  function clippedTexts(page) {
    return page.$$eval('.settings-frame :is(button, label, h2, h3, p, strong, span, .settings-option-label)',
      (elements) => elements.filter((element) => element.getClientRects().length > 0
        && getComputedStyle(element).overflowX === 'visible' && element.scrollWidth > element.clientWidth + 1)
        .map((element) => element.textContent.trim().slice(0, 40)));
  }

  browser.test('every section at 1440 and 600 pixels in both themes', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.click('#nav [data-page="Settings"]');
    for (const width of [1440, 600]) {
      await page.setViewportSize({ width, height: 900 });
      for (const theme of ['light', 'dark']) {
        await useTheme(page, theme);
        for (const [key] of SECTIONS) {
          await page.evaluate((section) => { selectSettingsSection(section); window.scrollTo(0, 0); }, key);
          const where = `${key} ${width} ${theme}`;
          assert.equal(await scrollsSideways(page), false, `${where} scrolls sideways`);
          assert.deepEqual(await clippedTexts(page), [], `${where} clips a text`);
          await screenshot(page, `${key}-${width}-${theme}`);
        }
      }
    }
    // Between the widths: the navigation as a column beside the content, and
    // as a wrapping row above it.
    for (const [width, beside] of [[1280, true], [1000, false]]) {
      await page.setViewportSize({ width, height: 900 });
      const [navigation, content] = await page.$$eval('.settings-navigation, .settings-content',
        (boxes) => boxes.map((box) => box.getBoundingClientRect()).map(({ left, top, width: across }) => ({ left, top, across })));
      assert.equal(content.left > navigation.left + navigation.across, beside, `${width}: beside`);
      if (beside) assert.equal(Math.round(navigation.across), 210);
      assert.equal(await scrollsSideways(page), false, `${width} scrolls sideways`);
    }
    assert.deepEqual(problems, []);
  }, { document: importedShop() });
});
