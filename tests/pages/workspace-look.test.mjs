// The workspace's look in a real browser.
//
// Every screen keeps its controls in view and in reach: each page scrolled
// from its top to its end, and a dialog of each kind open, with an alert
// showing, in both themes, at 1440 and 600 pixels, in English and in German.
// Nothing may cover a visible button, link, field or select (the window's
// own controls and drag strip, an alert, another part of the page), nothing
// may lie where no scrolling brings it, a table row's controls stay in view
// at 1440 pixels, and no word of the page's own texts breaks across two
// lines. The document carries a client's name and a service of 100
// characters, the longest the forms take. A picture of each screen is kept
// in the run's output folder (workspace-look/). One host and one browser
// context per language and width; the theme is switched inside the page.
//
// The quick status control of the appointment tables wears its status's
// colour in both themes.

import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { describe } from 'node:test';

import { outputFolder, useBrowser } from './support/desk.mjs';
import { BookingDocument } from './support/documents.mjs';
import { problemsInView } from './support/in-view.mjs';

const LONG_CLIENT = 'Annabel Montgomery-Fairweather Castellanos Rivera de la Cruz Whitmore-Hastings Okonkwo Lindqvist Jnr';
const LONG_SERVICE = 'Signature balayage with gloss toning, bond repair treatment, scalp ritual and a precision cut finish';
const LONG_EMPLOYEE = 'Dilani Wickramasinghe-Jayawardena';

function studioDocument() {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .employee({ name: LONG_EMPLOYEE })
    .service({ name: LONG_SERVICE, duration: 60, price: 9000 })
    .service({ name: 'Haircut', duration: 30, price: 2500 })
    .client({ name: LONG_CLIENT, phone: '0771234567' })
    .client({ name: 'Nimali Silva', phone: '0770000001', regular: true })
    .client({ name: 'Ruvini Fernando', phone: '0770000002' });
  // Today's five statuses, then enough later bookings for a second table page.
  const statuses = ['Confirmed', 'Pending', 'Cancelled', 'Completed', 'No-show'];
  statuses.forEach((status, index) => document.appointment({
    client: index % 2 ? 'Nimali Silva' : LONG_CLIENT, service: index % 2 ? 'Haircut' : LONG_SERVICE,
    employee: index % 2 ? 'Asha Perera' : LONG_EMPLOYEE, time: `${10 + index}:00`, status,
  }));
  for (let day = 1; day <= 8; day += 1) {
    document.appointment({
      client: day % 2 ? LONG_CLIENT : 'Ruvini Fernando', service: day % 2 ? LONG_SERVICE : 'Haircut',
      employee: day % 3 ? 'Asha Perera' : LONG_EMPLOYEE, inDays: day, time: '11:00',
      status: day % 4 ? 'Confirmed' : 'Pending',
    });
  }
  return document
    .waiting({ client: LONG_CLIENT, service: LONG_SERVICE, inDays: 2, notes: 'Mornings only' })
    .waiting({ client: 'Ruvini Fernando', service: 'Haircut', inDays: 3 })
    .build();
}

const DOCUMENT = studioDocument();
const OWN_TEXTS = [LONG_CLIENT, LONG_SERVICE, LONG_EMPLOYEE, 'Nimali Silva', 'Ruvini Fernando', 'Asha Perera',
  'Studio Lumen', 'Ada Lumen', 'Mornings only'];
const ALERT = 'Could not save. Your changes were not applied.';

const PAGES = ['Overview', 'Appointments', 'Calendar', 'Clients', 'Services', 'Employees', 'Waiting list',
  'Reports', 'Settings'];

// Clicks as the owner's click would, without the mouse (which the title band
// or an alert could take).
const click = (page, selector) => page.evaluate((wanted) => {
  const target = [...document.querySelectorAll(wanted)].find((element) => element.checkVisibility());
  if (!target) throw new Error(`nothing to click: ${wanted}`);
  target.click();
}, selector);

async function showPage(page, name) {
  await page.evaluate((wanted) => navigate(wanted), name);
}

async function openDialog(page, pageName, selector, dialog) {
  await showPage(page, pageName);
  await click(page, selector);
  await page.waitForSelector(`${dialog}[open]`);
}

// A dialog of each kind, opened from where the owner opens it.
const DIALOGS = [
  ['a new appointment', (page) => openDialog(page, 'Appointments', '[data-action="new"]', '#modal')],
  ['an appointment on its second step', async (page) => {
    await showPage(page, 'Appointments');
    await page.evaluate(() => openAppointment('a1'));
    await page.waitForSelector('#modal[open]');
    await page.evaluate(() => showAppointmentStep(2));
  }],
  ['the camera scanner', async (page) => {
    await openDialog(page, 'Appointments', '[data-action="new"]', '#modal');
    await click(page, '#start-customer-scan');
    await page.waitForSelector('#camera-scanner[open]');
  }],
  ['the service form', (page) => openDialog(page, 'Services', '[data-open-catalog="service-form"]', '#catalog-dialog')],
  ['the employee form', (page) => openDialog(page, 'Employees', '[data-open-catalog="team-form"]', '#catalog-dialog')],
  ['the role form', (page) => openDialog(page, 'Employees', '[data-open-catalog="role-form"]', '#catalog-dialog')],
  ['an employee\'s availability', (page) => openDialog(page, 'Employees', '[data-employee-availability]', '#availability-dialog')],
  ['a client\'s bookings', (page) => openDialog(page, 'Clients', '[data-client-history="c1"]', '#client-history-dialog')],
  ['a regular customer\'s confirmation', (page) => openDialog(page, 'Clients', '[data-promote-client="c3"]', '#regular-customer-dialog')],
  ['a customer pass', (page) => openDialog(page, 'Clients', '[data-customer-pass="c2"]', '#customer-pass-dialog')],
  ['the slot search', (page) => openDialog(page, 'Waiting list', '[data-find-waiting]', '#slot-dialog')],
  ['the keyboard shortcuts', (page) => openDialog(page, 'Overview', '[data-open-shortcuts]', '#shortcuts-dialog')],
  ['a backup\'s restore', async (page) => {
    await showPage(page, 'Settings');
    await click(page, '[data-settings-target="data"]');
    await page.waitForSelector('[data-restore-backup]');
    await click(page, '[data-restore-backup]');
    await page.waitForSelector('#restore-backup-dialog[open]');
  }],
];

async function closeEverything(page) {
  await page.evaluate(() => {
    for (const dialog of [...document.querySelectorAll('dialog[open]')].reverse()) dialog.close();
    document.querySelector('[data-tour-skip]')?.click();
  });
}

// The scroll positions of what scrolls on this screen, from its start to its
// end in steps of half its height: the topmost dialog, else the window.
function scrollStops(page) {
  return page.evaluate(() => {
    const dialog = [...document.querySelectorAll('dialog')].filter((one) => one.matches(':modal')).pop();
    const scroller = dialog ?? document.scrollingElement;
    const end = scroller.scrollHeight - scroller.clientHeight;
    const step = Math.max(120, Math.floor(scroller.clientHeight / 2));
    const stops = [];
    for (let at = 0; at < end; at += step) stops.push(at);
    stops.push(Math.max(0, end));
    return stops;
  });
}

function scrollTo(page, at) {
  return page.evaluate((top) => {
    const dialog = [...document.querySelectorAll('dialog')].filter((one) => one.matches(':modal')).pop();
    (dialog ?? document.scrollingElement).scrollTop = top;
  }, at);
}

const LANGUAGES = { en: 'English', de: 'German' };

// A picture of the window as the owner sees it (not the whole page).
async function keepPicture(page, name) {
  const folder = path.join(outputFolder(), 'workspace-look');
  await mkdir(folder, { recursive: true });
  await page.screenshot({ path: path.join(folder, `${name.replace(/[^A-Za-z0-9-]+/g, '-')}.png`) });
}

// Chromium's fake camera stands in for the scanner's, granted without asking.
const browser = useBrowser({
  launchArgs: async () => ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
});

describe('every screen keeps its controls in view and in reach', () => {
  for (const [language, languageName] of Object.entries(LANGUAGES)) {
    for (const width of [1440, 600]) {
      browser.test(`in ${languageName} at ${width} px`, async ({ host, desktop, openWindow }) => {
        assert.deepEqual([LONG_CLIENT.length, LONG_SERVICE.length], [100, 100]);
        const backup = await host.invoke('main', 'backup_run', { force: true });
        assert.equal(backup.ok, true, backup.error);
        if (language !== 'en') {
          await desktop.context.addInitScript(`localStorage.setItem('orvane-language', '${language}');`);
        }
        const page = await openWindow('main');
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.setViewportSize({ width, height: 900 });
        await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));

        // Each problem once, with where it was seen.
        const found = new Map();
        const note = (screen, where, problems) => {
          for (const problem of problems) {
            const key = `${screen}: ${problem}`;
            found.set(key, [...(found.get(key) ?? []), where]);
          }
        };
        // Judges the screen as it stands with an alert showing: in the light
        // theme from the start of what scrolls to its end, then in both
        // themes a little way down, where a picture of it is kept. (The
        // themes change colours only, never where things are.)
        const judge = async (screen, { scrolls = true, ...options } = {}) => {
          const judgeHere = async (where, more) => note(screen, where, await problemsInView(page,
            { rowControlsInView: width >= 1440, ownTexts: OWN_TEXTS, ...options, ...more }));
          await page.evaluate((message) => showAppAlert(message, 'error'), ALERT);
          const stops = scrolls ? await scrollStops(page) : [0];
          for (const [index, at] of stops.entries()) {
            await scrollTo(page, at);
            await judgeHere(`light at ${at} px`, { words: index === 0 });
          }
          const pictured = Math.min(stops[1] ?? 0, 240);
          for (const theme of ['light', 'dark']) {
            await page.evaluate((chosen) => applyTheme(chosen), theme);
            await scrollTo(page, pictured);
            if (theme === 'dark') await judgeHere(`dark at ${pictured} px`, { words: false });
            await keepPicture(page, `${language}-${width}-${screen}-${theme}`);
          }
          await page.evaluate(() => applyTheme('light'));
          await scrollTo(page, 0);
        };

        for (const name of PAGES) {
          await showPage(page, name);
          await judge(`the ${name} page`);
        }
        for (const [name, open] of DIALOGS) {
          await open(page);
          await judge(name);
          await closeEverything(page);
        }
        await showPage(page, 'Overview');
        await click(page, '[data-replay-tour]');
        await page.waitForSelector('.dashboard-tour .tour-card', { state: 'visible' });
        // The tour holds the page where its step is; only its card is in use.
        await judge('the guided tour', { scrolls: false, within: '.dashboard-tour .tour-card' });
        await closeEverything(page);

        assert.deepEqual(errors, []);
        assert.deepEqual([...found].map(([problem, where]) => `${problem} (${where.join(', ')})`), []);
      }, { document: DOCUMENT });
    }
  }
});

describe('the quick status control', () => {
  const CANCELLED = 'rgb(180, 99, 120)';
  const PENDING = 'rgb(168, 121, 66)';
  const ACCENT = { light: 'rgb(36, 87, 142)', dark: 'rgb(169, 208, 255)' };

  browser.test('shows Cancelled and Pending in their colours and every other status in the accent, as chosen',
    async ({ openWindow }) => {
      const page = await openWindow('main');
      await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
      await page.evaluate(() => navigate('Appointments'));
      const colours = (theme) => page.evaluate((chosen) => {
        applyTheme(chosen);
        return [...document.querySelectorAll('select.quick-status')].slice(0, 5)
          .map((select) => [select.value, getComputedStyle(select).color]);
      }, theme);
      for (const theme of ['light', 'dark']) {
        assert.deepEqual(await colours(theme), [
          ['Confirmed', ACCENT[theme]], ['Pending', PENDING], ['Cancelled', CANCELLED],
          ['Completed', ACCENT[theme]], ['No-show', ACCENT[theme]],
        ], theme);
      }
      // The colour follows the choice at once, before any save draws the table again.
      const followed = await page.evaluate(() => {
        const select = document.querySelector('select.quick-status');
        return ['Cancelled', 'Pending', 'Completed'].map((status) => {
          select.value = status;
          return getComputedStyle(select).color;
        });
      });
      assert.deepEqual(followed, [CANCELLED, PENDING, ACCENT.dark]);
    }, { document: DOCUMENT });
});
