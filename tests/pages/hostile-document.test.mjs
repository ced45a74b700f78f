// A workspace document full of markup and script, drawn on every screen:
// each sidebar page, each dialog that shows the document's texts (the
// appointment dialog's two steps, the waiting form and slot search, a
// client's history, the regular customer and pass dialogs, the catalogue's
// service, employee and role forms, an employee's availability, a backup's
// restore), the Settings sections that show them (shop profile, backups,
// user guide), the report preview, and the alerts and error lines that carry
// a text from outside. Every text the owner, a customer or the core gives
// must reach the screen as text: no element, attribute or script of a
// payload may appear in the page at any moment (a watcher records even a
// passing one), no href or src may be a javascript: address, and
// window.__pwned stays unset; each screen shows some of the texts, which
// proves the document reached it. One host, one sign-in and one page serve
// every screen in turn; a picture of the Appointments page is kept.

import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchTestBrowser, openDesktop } from './support/browser.mjs';
import { instantOf, outputFolder } from './support/desk.mjs';
import { FIXED_NOW } from './support/documents.mjs';
import { seedDocument } from './support/editor.mjs';
import {
  FOLDER_NAME, HOSTILE_OWNER, hostileDocument, hostileTraces, JAVASCRIPT_URL, missingTexts, SCANNED_PASS, TEXT,
  WATCH_SCRIPT,
} from './support/hostile-document.mjs';
import { startHost } from './support/host.mjs';
import { UNREACHABLE_PORTAL_ARGS } from './support/portal.mjs';

const DOCUMENT = hostileDocument();

// Clicks the visible element whose `attribute` is `value` exactly, as the
// owner's click would (the values carry quotes, so no selector names them).
const clickWhere = (page, attribute, value) => page.evaluate(([name, wanted]) => {
  const target = [...document.querySelectorAll(`[${name}]`)]
    .find((element) => element.getAttribute(name) === wanted && element.checkVisibility());
  if (!target) throw new Error(`nothing to click with ${name}=${wanted}`);
  target.click();
}, [attribute, value]);

const showPage = (page, name) => page.evaluate((wanted) => navigate(wanted), name);

async function openFrom(page, pageName, attribute, value, dialog) {
  await showPage(page, pageName);
  await clickWhere(page, attribute, value);
  await page.waitForSelector(`${dialog}[open]`);
}

async function openSettings(page, section, shown) {
  await showPage(page, 'Settings');
  await page.evaluate((key) => selectSettingsSection(key), section);
  await page.waitForSelector(shown);
}

async function openBooking(page, id, step) {
  await page.evaluate((booking) => openAppointment(booking), id);
  await page.waitForSelector('#modal[open]');
  if (step === 2) await page.evaluate(() => showAppointmentStep(2));
}

// The owner types `text` into a page's filter, and the page draws itself
// again with it.
async function typeInto(page, pageName, field, text) {
  await showPage(page, pageName);
  await page.fill(field, text);
  await showPage(page, pageName);
}

// The backup folder the owner picks has a name of markup.
async function chooseHostileFolder(page, host) {
  await openSettings(page, 'data', '[data-backup-folder]');
  const folder = path.join(host.folders.root, FOLDER_NAME);
  await mkdir(folder);
  await host.setDialogs({ folder });
  await page.evaluate(() => document.querySelector('[data-backup-folder]').click());
  await page.waitForFunction((name) => document.querySelector('.backup-path')?.textContent.includes(name), FOLDER_NAME);
}

const CUSTOMER = [TEXT.client, TEXT.phone, TEXT.email, TEXT.addressLine1, TEXT.city, TEXT.postalCode];

// Each screen: how it opens, where its texts are, and some that it shows.
const SCREENS = [
  ['the Overview page', ({ page }) => showPage(page, 'Overview'), '#content', [TEXT.client, TEXT.service]],
  ['the Appointments page', ({ page }) => showPage(page, 'Appointments'), '#content',
    [TEXT.client, TEXT.regularClient, TEXT.service, TEXT.employee, TEXT.formerService]],
  ...['week', 'day', 'month'].map((view) => [`the Calendar's ${view}`, async ({ page }) => {
    await showPage(page, 'Calendar');
    await clickWhere(page, 'data-calendar-view', view);
  }, '#content', [TEXT.client]]),
  ['the notification bar', ({ page }) => showPage(page, 'Overview'), '#notice-list',
    [`09:30 · ${TEXT.client} — ${TEXT.service}`]],
  ['the Clients page', ({ page }) => showPage(page, 'Clients'), '#content', [TEXT.client, TEXT.regularClient]],
  ['the Services page', ({ page }) => showPage(page, 'Services'), '#content', [TEXT.service, TEXT.durationService]],
  ['the Employees page', ({ page }) => showPage(page, 'Employees'), '#content',
    [TEXT.employee, TEXT.role, TEXT.employeeCode]],
  ['the Waiting list page', ({ page }) => showPage(page, 'Waiting list'), '#content',
    [TEXT.client, TEXT.regularClient, TEXT.service, TEXT.durationService]],
  ['the Reports page and its preview', ({ page }) => showPage(page, 'Reports'), '#content',
    [TEXT.client, TEXT.service]],
  ['the shop profile', ({ page }) => openSettings(page, 'business', '#shop-form'), '#shop-form',
    [TEXT.business, TEXT.category, TEXT.shopEmail, TEXT.shopPhone, TEXT.address, JAVASCRIPT_URL]],
  // A time field drops a value that is no time, so the hours show no text.
  ['the opening hours', ({ page }) => openSettings(page, 'hours', '#shop-form'), '#shop-form', []],
  ['the booking preferences', ({ page }) => openSettings(page, 'bookings', '#shop-form'), '#shop-form',
    [TEXT.bookingStatus]],
  ['the backup panel', ({ page, host }) => chooseHostileFolder(page, host), '#content', [FOLDER_NAME]],
  ['the user guide', ({ page }) => openSettings(page, 'userguide', '.user-guide'), '#content', []],
  ['the frame\'s owner and shop', ({ page }) => showPage(page, 'Overview'), '.shell',
    [HOSTILE_OWNER.details.ownerName, TEXT.business]],
  ['a booking\'s customer step', ({ page }) => openBooking(page, 'a2', 1), '#modal', CUSTOMER],
  ['a booking\'s details step', ({ page }) => openBooking(page, 'a2', 2), '#modal',
    [TEXT.service, TEXT.employee, TEXT.notes, TEXT.status]],
  ['a booking priced by length', ({ page }) => openBooking(page, 'a3', 2), '#modal',
    [TEXT.durationService, TEXT.notes]],
  ['a booking of a former service', ({ page }) => openBooking(page, 'a4', 2), '#modal', [TEXT.formerService]],
  ['a new booking', ({ page }) => openFrom(page, 'Appointments', 'data-action', 'new', '#modal'), '#modal', []],
  ['a new booking from a scanned pass', async ({ page }) => {
    await openFrom(page, 'Appointments', 'data-action', 'new', '#modal');
    assert.equal(await page.evaluate((text) => readCustomerPass(text), SCANNED_PASS), true);
  }, '#modal', [TEXT.scannedClient]],
  ['a new booking for a client', ({ page }) => openFrom(page, 'Clients', 'data-book-client', TEXT.clientId, '#modal'),
    '#modal', CUSTOMER],
  ['the waiting form', ({ page }) => openFrom(page, 'Waiting list', 'data-edit-waiting', TEXT.waitingId, '#modal'),
    '#modal', [...CUSTOMER, TEXT.service, TEXT.waitingNotes]],
  ['the slot search', ({ page }) => openFrom(page, 'Waiting list', 'data-find-waiting', TEXT.waitingId, '#slot-dialog'),
    '#slot-dialog', [TEXT.client, TEXT.service]],
  ['the offer of a freed slot', async ({ page }) => {
    await showPage(page, 'Waiting list');
    // An hour on Tuesday that both waiting customers fit.
    const freed = { date: '2025-06-17', time: '10:00', staff: TEXT.employeeId, duration: 60 };
    await page.evaluate((slot) => offerWaitingSlot(slot), freed);
    await page.waitForSelector('#slot-dialog[open]');
  }, '#slot-dialog', [TEXT.client, TEXT.regularClient, TEXT.employee]],
  ['a client\'s bookings', ({ page }) => openFrom(page, 'Clients', 'data-client-history', TEXT.clientId,
    '#client-history-dialog'), '#client-history-dialog', [TEXT.client, TEXT.service, TEXT.employee, TEXT.email]],
  ['a regular customer\'s confirmation', ({ page }) => openFrom(page, 'Clients', 'data-promote-client', TEXT.clientId,
    '#regular-customer-dialog'), '#regular-customer-dialog', [TEXT.client]],
  ['a customer pass', async ({ page }) => {
    await showPage(page, 'Clients');
    await page.evaluate((name) => [...document.querySelectorAll('#content tr')]
      .find((row) => row.textContent.includes(name)).querySelector('[data-customer-pass]').click(), TEXT.regularClient);
    await page.waitForSelector('#customer-pass-dialog[open]');
  }, '#customer-pass-dialog', []],
  ['the service form', ({ page }) => openFrom(page, 'Services', 'data-catalog-edit', 'v1', '#catalog-dialog'),
    '#catalog-dialog', [TEXT.service]],
  ['the service form priced by length', ({ page }) => openFrom(page, 'Services', 'data-catalog-edit', 'v2',
    '#catalog-dialog'), '#catalog-dialog', [TEXT.durationService]],
  ['the employee form', ({ page }) => openFrom(page, 'Employees', 'data-catalog-edit', TEXT.employeeId,
    '#catalog-dialog'), '#catalog-dialog', [TEXT.employee, TEXT.role, TEXT.employeeCode]],
  ['a new employee\'s form', ({ page }) => openFrom(page, 'Employees', 'data-open-catalog', 'team-form',
    '#catalog-dialog'), '#catalog-dialog', [TEXT.role]],
  ['a new employee\'s form with a name typed in', async ({ page }) => {
    await openFrom(page, 'Employees', 'data-open-catalog', 'team-form', '#catalog-dialog');
    await page.fill('#team-form [name="name"]', TEXT.typedEmployee);
  }, '#catalog-dialog', [TEXT.typedEmployee]],
  ['the role form', ({ page }) => openFrom(page, 'Employees', 'data-edit-role', TEXT.role, '#catalog-dialog'),
    '#catalog-dialog', [TEXT.role]],
  ['an employee\'s availability', ({ page }) => openFrom(page, 'Employees', 'data-employee-availability',
    TEXT.employeeId, '#availability-dialog'), '#availability-dialog', [TEXT.employee, TEXT.timeOffReason]],
  ['a backup\'s restore', async ({ page }) => {
    await openSettings(page, 'data', '[data-restore-backup]');
    await page.evaluate(() => document.querySelector('[data-restore-backup]').click());
    await page.waitForSelector('#restore-backup-dialog[open]');
  }, '#restore-backup-dialog', []],
  // Last: the filters stay as typed.
  ...[['Appointments', '#search', TEXT.client], ['Clients', '#client-name-filter', TEXT.client],
    ['Employees', '#employee-name-filter', TEXT.employee]].map(([pageName, field, text]) => [
    `the ${pageName} page searched for a name`, ({ page }) => typeInto(page, pageName, field, text), '#content',
    [text]]),
];

// Pictures go to the run's output folder (hostile-document/).
const picturePath = (name) =>
  path.join(outputFolder(), 'hostile-document', `${name.replace(/[^A-Za-z0-9]+/g, '-')}.png`);

async function closeEverything(page) {
  await page.evaluate(() => {
    for (const dialog of [...document.querySelectorAll('dialog[open]')].reverse()) dialog.close();
    for (const close of document.querySelectorAll('#toast .app-alert-close')) close.click();
  });
}

describe('a document full of markup and script is shown as text', () => {
  let host;
  let chromium;
  let desktop;
  let page;
  const pageErrors = [];

  before(async () => {
    host = await startHost({ args: UNREACHABLE_PORTAL_ARGS });
    for (const [cmd, args] of [['auth_register', HOSTILE_OWNER],
      ['auth_login', { email: HOSTILE_OWNER.email, password: HOSTILE_OWNER.password }]]) {
      const answer = await host.invoke('main', cmd, args);
      assert.equal(answer.ok, true, `${cmd}: ${answer.error}`);
    }
    await seedDocument(host, DOCUMENT);
    const backup = await host.invoke('main', 'backup_run', { force: true });
    assert.equal(backup.ok, true, backup.error);
    chromium = await launchTestBrowser();
    desktop = await openDesktop(chromium, host, { now: instantOf(FIXED_NOW, host.timeZone) });
    await desktop.context.addInitScript(WATCH_SCRIPT);
    page = await desktop.openWindow('main');
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('dialog', (dialog) => {
      pageErrors.push(`native dialog: ${dialog.message()}`);
      dialog.dismiss().catch(() => {});
    });
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
  });

  after(async () => {
    await desktop?.close();
    await chromium?.close();
    await host?.stop();
  });

  test('the document was stored as written', async () => {
    const stored = await host.invoke('main', 'load_bookings');
    assert.equal(stored.ok, true, stored.error);
    const { settings, clients, staff } = stored.value;
    const client = clients.find((record) => record.id === TEXT.clientId);
    const employee = staff.find((record) => record.id === TEXT.employeeId);
    assert.deepEqual([settings.business, settings.address, settings.website, client.postalCode, client.notes,
      employee.color, employee.availability.timeOff[0].reason], [TEXT.business, TEXT.address, JAVASCRIPT_URL,
      TEXT.postalCode, TEXT.clientNotes, TEXT.employeeColour, TEXT.timeOffReason]);
  });

  // The watch itself: markup made from the texts by plain concatenation, in
  // each place the pages write text into, is found, even when it is gone
  // again at once.
  const CONCATENATED = [
    ['element content', (text) => `<span>${text}</span>`, TEXT.client],
    ['a double-quoted attribute', (text) => `<span title="${text}"></span>`, TEXT.client],
    ['a single-quoted attribute', (text) => `<span title='${text}'></span>`, TEXT.client],
    ['a textarea', (text) => `<textarea>${text}</textarea>`, TEXT.address],
    ['an option', (text) => `<select><option>${text}</option></select>`, TEXT.service],
    ['a short field\'s value', (text) => `<input value="${text}">`, TEXT.postalCode],
    ['an address', (text) => `<a href="${text}">site</a>`, JAVASCRIPT_URL],
  ];
  test('the watch finds what markup made from the texts would bring in', async () => {
    for (const [place, markup, text] of CONCATENATED) {
      await page.evaluate((made) => {
        const scratch = document.createElement('div');
        scratch.innerHTML = made;
        document.body.append(scratch);
        scratch.remove();
      }, markup(text));
      assert.notDeepEqual(await hostileTraces(page), [], place);
    }
  });

  // A test's body; when it fails, a picture of the page as it stands.
  const pictured = (name, body) => test(name, async () => {
    try {
      await body();
    } catch (error) {
      await page.screenshot({ path: picturePath(`failure ${name}`) }).catch(() => {});
      throw error;
    }
  });

  for (const [name, open, within, shown] of SCREENS) {
    pictured(`on ${name}`, async () => {
      await closeEverything(page);
      await open({ page, host });
      assert.deepEqual(await hostileTraces(page), []);
      assert.deepEqual(await missingTexts(page, within, shown), []);
    });
  }

  test('a page full of the texts reads as text at 1440 pixels', async () => {
    await closeEverything(page);
    await typeInto(page, 'Appointments', '#search', '');
    await page.screenshot({ path: picturePath('appointments 1440') });
    assert.deepEqual(await hostileTraces(page), []);
  });

  // The core's refusal of a save goes beside the availability it refused;
  // its refusal of a folder goes to an alert.
  const REFUSALS = [
    ['a refused save', 'save_bookings', `${TEXT.employee} is not available during these working hours.`, async () => {
      await openFrom(page, 'Employees', 'data-employee-availability', TEXT.employeeId, '#availability-dialog');
      await page.evaluate(() => document.querySelector('#availability-dialog form').requestSubmit());
    }, '#availability-dialog'],
    ['a refused backup folder', 'backup_choose_folder', `${FOLDER_NAME} cannot hold backups.`, async () => {
      await openSettings(page, 'data', '[data-backup-folder]');
      await page.evaluate(() => document.querySelector('[data-backup-folder]').click());
    }, '#toast'],
  ];
  for (const [name, command, refusal, provoke, within] of REFUSALS) {
    pictured(`on ${name}`, async () => {
      await closeEverything(page);
      desktop.refuse(command, refusal);
      try {
        await provoke();
        await page.waitForFunction(([where, text]) => [...document.querySelectorAll(where)]
          .some((element) => element.textContent.includes(text)), [within, refusal]);
      } finally {
        desktop.allow(command);
      }
      assert.deepEqual(await hostileTraces(page), []);
    });
  }

  test('no page script failed on the way', () => {
    assert.deepEqual(pageErrors, []);
  });
});
