// The interface languages in the browser against the real core: the Language
// panel of Settings switches the page's texts (blanks kept, users' names and
// status values left English), later renders and scripts' texts follow, the
// layout turns right to left with Arabic or by choice and stays so after a
// reload, and an unknown stored language starts in English. Screenshots of
// the workspace and the sign-in screen in German, Arabic and Japanese, at
// 1440 and 600 pixels in both themes, go to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { OWNER, useBrowser } from './support/desk.mjs';
import { openEditor, fillNewCustomer, goToStepTwo, storedDocument } from './support/editor.mjs';
import { UNREACHABLE_PORTAL_ARGS } from './support/portal.mjs';
import { openWorkspace, scrollsSideways, useTheme } from './support/workspace-page.mjs';
import { openSettingsSection } from './support/settings-page.mjs';

const TOMORROW = dayFrom(FIXED_TODAY, 1);

// A client whose name is itself a key of the tables.
function salonWeek() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera', role: 'Stylist' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour and treatment', duration: 90, price: 6000 })
    .client({ name: 'Cancel', phone: '0771234567' })
    .client({ name: 'Nimali Silva', phone: '0779876543' })
    .appointment({ client: 'Cancel', service: 'Haircut', employee: 'Asha Perera', time: '11:00' })
    .appointment({ client: 'Nimali Silva', service: 'Colour and treatment', inDays: 1, time: '09:30', status: 'Pending' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 2, time: '14:15', status: 'Cancelled' })
    .build();
}

// The translation of an English key in a language, from the page's own tables.
function translationOf(page, code, key) {
  return page.evaluate(([language, text]) => {
    const column = ['es', 'fr', 'de', 'pt', 'ar', 'hi', 'zh'].indexOf(language);
    const row = languageRows.find((line) => line.startsWith(`${text}|`));
    if (column >= 0) return row.split('|')[column + 1];
    const cells = additionalLanguageRows[language].split('\n').map((line) => line.trim()).filter(Boolean)
      .flatMap((line) => line.split('|'));
    return cells[languageRows.indexOf(row)];
  }, [code, key]);
}

async function chooseInSettings(page, select, value) {
  await openSettingsSection(page, 'language');
  await page.selectOption(select, value);
}

function navLabels(page) {
  return page.$$eval('#nav .sidebar-label', (labels) => labels.map((label) => label.textContent));
}

function layout(page) {
  return page.evaluate(() => ({
    dir: document.documentElement.getAttribute('dir'),
    lang: document.documentElement.getAttribute('lang'),
    direction: getComputedStyle(document.body).direction,
    stored: [localStorage.getItem('orvane-language'), localStorage.getItem('orvane-direction')],
  }));
}

async function reloadWorkspace(page) {
  await page.reload();
  await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
}

const browser = useBrowser();

describe('the interface languages', () => {
  browser.test('German from the Language panel translates the page, keeps blanks and leaves names alone',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'language');
      assert.equal(await page.getAttribute('#interface-language', 'translate'), 'no');
      await page.evaluate(() => document.querySelector('#content')
        .insertAdjacentHTML('beforeend', '<button type="button" id="probe"> Cancel </button>'));
      await page.selectOption('#interface-language', 'de');
      await page.waitForFunction(() => document.querySelector('#probe').textContent === ' Abbrechen ');
      assert.equal(await page.textContent('#content h1'), 'Einstellungen des Arbeitsbereichs');
      assert.equal(await page.textContent('#interface-direction-heading'), 'Layoutrichtung');
      assert.equal(await page.textContent('#interface-language option:checked'), 'Deutsch');
      assert.deepEqual(await layout(page), { dir: 'ltr', lang: 'de', direction: 'ltr', stored: ['de', null] });

      await page.click('#nav [data-page="Appointments"]');
      assert.equal(await page.textContent('#content h1'), 'Termine');
      assert.equal(await page.textContent('#page-label'), 'Termine');
      assert.ok((await navLabels(page)).includes('Mitarbeitende'));
      assert.equal(await page.textContent('.appointment-client strong >> nth=0'), 'Cancel');
      assert.equal(await page.getAttribute('#search', 'placeholder'), 'Search client, service, or contact…');
      const quick = await page.$$eval('.appointment-table select.quick-status >> nth=0',
        ([select]) => [...select.options].map((option) => [option.value, option.textContent]));
      assert.deepEqual(quick.find(([value]) => value === 'No-show'), ['No-show', 'Nicht erschienen']);
      assert.deepEqual(problems, []);
    }, { document: salonWeek() });

  browser.test('re-rendered texts and texts a script writes are translated again',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await chooseInSettings(page, '#interface-language', 'fr');
      await page.click('#nav [data-page="Calendar"]');
      assert.equal(await page.textContent('#page-label'), 'Calendrier');
      // A whole render costs one pass, and that pass's own writes queue no
      // other (each pass reads the page's language attribute once). The
      // language is unchanged, so the pass writes neither it nor the
      // direction: the same value written again restyles the whole page.
      const passes = await page.evaluate(async () => {
        const root = document.documentElement;
        const counts = { reads: 0, writes: 0 };
        const read = root.getAttribute;
        root.getAttribute = function getAttribute(name) {
          if (name === 'lang') counts.reads += 1;
          return read.call(this, name);
        };
        const watcher = new MutationObserver((records) => { counts.writes += records.length; });
        watcher.observe(root, { attributes: true, attributeFilter: ['lang', 'dir'] });
        render();
        await new Promise((resolve) => setTimeout(resolve, 100));
        watcher.disconnect();
        delete root.getAttribute;
        return counts;
      });
      assert.deepEqual(passes, { reads: 1, writes: 0 });
      assert.equal(await page.textContent('#page-label'), 'Calendrier');
      // A script that writes into the text node the walk translated, and one
      // that replaces the node.
      await page.evaluate(() => { document.querySelector('#content h1').firstChild.data = 'Status'; });
      await page.waitForFunction(() => document.querySelector('#content h1').textContent === 'Statut');
      await page.evaluate(() => { document.querySelector('#content h1').textContent = ' Team member '; });
      await page.waitForFunction(() => document.querySelector('#content h1').textContent === ' Membre de l’équipe ');
      // Back to English: every text shows its source again.
      await chooseInSettings(page, '#interface-language', 'en');
      assert.equal(await page.textContent('#content h1'), 'Workspace settings');
      assert.equal((await navLabels(page))[1], 'Appointments');
      assert.deepEqual(problems, []);
    }, { document: salonWeek() });

  browser.test('status choices keep English values, and saved bookings English statuses',
    async ({ openWindow, host }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await chooseInSettings(page, '#interface-language', 'de');
      await page.click('#nav [data-page="Appointments"]');
      const filter = await page.$$eval('#status-filter option', (options) =>
        options.map((option) => [option.value, option.textContent]));
      assert.deepEqual(filter[0], ['All statuses', await translationOf(page, 'de', 'All statuses')]);
      assert.deepEqual(filter.map(([value]) => value),
        ['All statuses', 'Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show']);
      await page.selectOption('#status-filter', 'Pending');
      assert.equal(await page.$$eval('.appointment-table tbody tr:not([hidden])', (rows) => rows.length), 1);
      assert.equal(await page.inputValue('#status-filter'), 'Pending');

      await page.selectOption('[data-booking-status="a2"]', { label: await translationOf(page, 'de', 'Completed') });
      await page.waitForFunction(() => db.appointments.find((booking) => booking.id === 'a2').status === 'Completed');

      await openEditor(page);
      await fillNewCustomer(page);
      await goToStepTwo(page);
      await page.selectOption('#service-select', 'Haircut');
      await page.selectOption('#staff-select', 's2');
      await page.fill('#appointment-date', TOMORROW);
      await page.fill('#appointment-time', '16:00');
      await page.selectOption('#appointment-status', { label: await translationOf(page, 'de', 'No-show') });
      assert.equal(await page.inputValue('#appointment-status'), 'No-show');
      await page.click('#appointment-submit');
      await page.waitForFunction(() => db.appointments.length === 4 && !document.querySelector('#modal').open);
      const stored = await storedDocument(host);
      assert.deepEqual(stored.appointments.map((booking) => `${booking.client}: ${booking.status}`).sort(),
        ['Cancel: Confirmed', 'Nimali Silva: Cancelled', 'Nimali Silva: Completed', 'Ruvini Fernando: No-show']);
      assert.deepEqual(problems, []);
    }, { document: salonWeek() });

  browser.test('Arabic turns the layout right to left and stays after a reload',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await chooseInSettings(page, '#interface-language', 'ar');
      assert.deepEqual(await layout(page), { dir: 'rtl', lang: 'ar', direction: 'rtl', stored: ['ar', null] });
      await reloadWorkspace(page);
      assert.deepEqual(await layout(page), { dir: 'rtl', lang: 'ar', direction: 'rtl', stored: ['ar', null] });
      assert.equal((await navLabels(page))[1], 'المواعيد');
      // A choice of left to right holds against the language.
      await chooseInSettings(page, '#interface-direction', 'ltr');
      assert.deepEqual(await layout(page), { dir: 'ltr', lang: 'ar', direction: 'ltr', stored: ['ar', 'ltr'] });
      assert.deepEqual(problems, []);
    }, { document: salonWeek() });

  browser.test('right to left can be chosen with English, and Automatic follows Persian',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await chooseInSettings(page, '#interface-direction', 'rtl');
      assert.deepEqual(await layout(page), { dir: 'rtl', lang: 'en', direction: 'rtl', stored: [null, 'rtl'] });
      await reloadWorkspace(page);
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
      await chooseInSettings(page, '#interface-direction', 'auto');
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
      await page.selectOption('#interface-language', 'fa');
      assert.deepEqual(await layout(page), { dir: 'rtl', lang: 'fa', direction: 'rtl', stored: ['fa', 'auto'] });
      assert.deepEqual(problems, []);
    }, { document: salonWeek() });

  browser.test('an unknown stored language and direction start in English, left to right',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.evaluate(() => {
        localStorage.setItem('orvane-language', 'xx');
        localStorage.setItem('orvane-direction', 'upwards');
      });
      await reloadWorkspace(page);
      assert.deepEqual(await page.evaluate(() => [interfaceLanguage, interfaceDirection]), ['en', 'auto']);
      assert.equal((await layout(page)).dir, 'ltr');
      assert.equal((await navLabels(page))[1], 'Appointments');
      assert.deepEqual(problems, []);
    }, { document: salonWeek() });
});

describe('the translated pages', () => {
  const PAGES = ['Appointments', 'Calendar', 'Settings'];

  // Nothing of the window scrolls sideways and no text runs out of its box.
  async function assertFits(page, what) {
    assert.equal(await scrollsSideways(page), false, `${what} scrolls sideways`);
    const overflowing = await page.evaluate(() => [...document.querySelectorAll(
      '.shell button, .shell label, .shell h1, .shell h2, .shell h3, .shell th, #modal[open] button, #modal[open] label')]
      .filter((element) => element.offsetParent && element.scrollWidth > element.clientWidth + 1
        && getComputedStyle(element).overflowX === 'visible' && element.clientWidth > 0)
      .map((element) => `${element.tagName} ${element.textContent.trim().slice(0, 40)}`));
    assert.deepEqual(overflowing, [], `${what} overflows`);
  }

  for (const code of ['de', 'ar', 'ja']) {
    browser.test(`the workspace in ${code} at 1440 and 600 pixels in both themes`,
      async ({ openWindow, screenshot }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await chooseInSettings(page, '#interface-language', code);
        for (const width of [1440, 600]) {
          await page.setViewportSize({ width, height: 900 });
          for (const theme of ['light', 'dark']) {
            await useTheme(page, theme);
            for (const shown of PAGES) {
              await page.evaluate((name) => navigate(name), shown);
              await page.evaluate(() => finishEntrances());
              await assertFits(page, `${shown} ${width} ${theme}`);
              await screenshot(page, `${code}-${shown}-${width}-${theme}`);
            }
            await openEditor(page);
            await fillNewCustomer(page);
            await goToStepTwo(page);
            await page.evaluate(() => Promise.all(document.querySelector('#modal').getAnimations({ subtree: true })
              .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
              .map((animation) => animation.finished)));
            await assertFits(page, `dialog ${width} ${theme}`);
            await screenshot(page, `${code}-dialog-${width}-${theme}`);
            await page.click('[data-cancel-appointment]');
          }
        }
        await page.setViewportSize({ width: 1440, height: 900 });
        await page.evaluate(() => toast('Appointment saved', 'success'));
        await screenshot(page, `${code}-alert-1440`);
        assert.deepEqual(problems, []);
      }, { document: salonWeek() });
  }

  browser.test('the sign-in screen in Arabic and German at 1440 and 600 pixels in both themes',
    async ({ openWindow, host, screenshot }) => {
      const registered = await host.invoke('main', 'auth_register', OWNER);
      assert.equal(registered.ok, true, registered.error);
      const page = await openWindow('main');
      await page.locator('#auth-screen .auth-layout').waitFor();
      for (const code of ['ar', 'de']) {
        await page.evaluate((language) => localStorage.setItem('orvane-language', language), code);
        await page.reload();
        await page.locator('#startup-screen').waitFor({ state: 'hidden' });
        await page.locator('#auth-screen .auth-layout').waitFor();
        assert.equal(await page.evaluate(() => document.documentElement.lang), code);
        for (const width of [1440, 600]) {
          await page.setViewportSize({ width, height: 900 });
          for (const theme of ['light', 'dark']) {
            await useTheme(page, theme);
            assert.equal(await scrollsSideways(page), false, `${code} ${width} ${theme}`);
            await screenshot(page, `${code}-sign-in-${width}-${theme}`);
          }
        }
      }
    }, { hostArgs: UNREACHABLE_PORTAL_ARGS });
});
