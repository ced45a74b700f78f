// The booking document of the main page against the real core: a new
// workspace seeded from the owner's profile, saves the core refuses, two
// quick changes, a damaged stored document, a sign-out during a save, and
// the light and dark theme.

import assert from 'node:assert/strict';
import { readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe } from 'node:test';

import { sentCommand } from './support/browser.mjs';
import { BookingDocument, FIXED_TODAY, dayFrom } from './support/documents.mjs';
import { OWNER, useBrowser } from './support/desk.mjs';

const SAVE_FAILURE = 'Could not save. Your changes were not applied.';
const LOAD_FAILURE = 'Your saved data could not be loaded. Please restart the app or recover your backup.';

const browser = useBrowser();

// The main window once its workspace is open (or has failed to open).
async function openWorkspace(openWindow) {
  const page = await openWindow('main');
  await page.waitForFunction(() => workspaceReady
    || document.getElementById('save-status').textContent === 'Unable to load data');
  return page;
}

// The folder of the signed-in business: the one holding its registration.
async function businessFolder(host) {
  const entries = await readdir(host.folders.data, { recursive: true, withFileTypes: true });
  const registration = entries.find((entry) => entry.isFile() && entry.name === 'registration.json');
  assert.ok(registration, 'the signed-in business has a folder');
  return registration.parentPath ?? registration.path;
}

async function storedDocument(host) {
  const answer = await host.invoke('main', 'load_bookings');
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

// An appointment for the seed service, `inDays` from the fixed day.
function appointmentRecord(inDays, time) {
  return {
    id: `a-${inDays}-${time}`, client: 'Nimali Silva', phone: '0771234567', email: '', nic: '', gender: '',
    addressLine1: '', addressLine2: '', city: '', postalCode: '', contact: '0771234567',
    service: 'Appointment', staff: 's1', date: dayFrom(FIXED_TODAY, inDays), time, duration: 30,
    price: 0, deposit: 0, status: 'Confirmed',
  };
}

describe('the page\'s booking document', () => {
  browser.test('a new workspace is seeded from the owner profile', async ({ openWindow, host, screenshot }) => {
    const page = await openWorkspace(openWindow);
    assert.equal(await page.textContent('#business-label'), OWNER.details.business);
    assert.equal(await page.textContent('#save-status'), 'Saved on this device');
    const opened = await page.evaluate(() => db);
    assert.deepEqual(opened.staff.map(({ name, employeeCode, role }) => ({ name, employeeCode, role })),
      [{ name: OWNER.details.ownerName, employeeCode: 'EMP-0001', role: 'Owner' }]);
    assert.deepEqual(opened.roles, ['Owner', 'Manager', 'Employee']);
    assert.deepEqual([opened.settings.business, opened.settings.category, opened.settings.phone,
      opened.settings.email], [OWNER.details.business, OWNER.details.category, OWNER.details.phone, OWNER.email]);
    assert.deepEqual(await page.evaluate(() => [canChangeWorkspacePassword, workspaceOwnerName]),
      [true, OWNER.details.ownerName]);
    assert.equal(await page.getAttribute('#content', 'aria-busy'), null);
    assert.equal(await storedDocument(host), null, 'nothing is stored until the first change');
    await screenshot(page, 'new workspace');
  }, { signedIn: true });

  browser.test('a save the core refuses keeps the previous document', async ({ openWindow, host }) => {
    const page = await openWorkspace(openWindow);
    const before = await page.evaluate(() => db);
    const saved = await page.evaluate((record) => {
      const next = structuredClone(db);
      next.appointments.push(record);
      return persist(next);
    }, appointmentRecord(-1, '10:00'));
    assert.equal(saved, false);
    const refused = await sentCommand(page, 'save_bookings', { state: 'refused' });
    assert.equal(refused.error, 'New and rescheduled bookings must be today or a future date.');
    assert.deepEqual(await page.evaluate(() => db), before);
    assert.equal(await page.textContent('#save-status'), 'Save failed');
    await page.waitForFunction((text) => document.body.textContent.includes(text), SAVE_FAILURE);
    assert.equal(await page.evaluate((text) => document.body.textContent.includes(text), refused.error), false,
      'the core\'s text is not shown');
    assert.equal(await storedDocument(host), null);
  }, { signedIn: true });

  browser.test('two quick changes are both stored', async ({ openWindow, host }) => {
    const page = await openWorkspace(openWindow);
    const answers = await page.evaluate(([first, second]) => {
      const withAppointment = (record) => {
        const next = structuredClone(db);
        next.appointments.push(record);
        return persist(next);
      };
      const renamed = structuredClone(db);
      renamed.settings.business = 'Studio Lumen & Co';
      return Promise.all([withAppointment(first), persist(renamed), withAppointment(second)]);
    }, [appointmentRecord(1, '10:00'), appointmentRecord(2, '11:00')]);
    assert.deepEqual(answers, [true, true, true]);
    const stored = await storedDocument(host);
    assert.deepEqual(stored.appointments.map(({ date, time }) => [date, time]),
      [[dayFrom(FIXED_TODAY, 1), '10:00'], [dayFrom(FIXED_TODAY, 2), '11:00']]);
    assert.equal(stored.settings.business, 'Studio Lumen & Co');
    const adopted = await page.evaluate(() => [db.appointments.length, db.settings.business]);
    assert.deepEqual(adopted, [2, 'Studio Lumen & Co']);
  }, { signedIn: true });

  browser.test('a save answered after a sign-out is dropped', async ({ openWindow }) => {
    const page = await openWorkspace(openWindow);
    const outcome = await page.evaluate(async (record) => {
      const next = structuredClone(db);
      next.appointments.push(record);
      const saving = persist(next);
      // Signs out while the core is still working on the save.
      while (!window.__orvaneSent.sent.some(({ name }) => name === 'save_bookings')) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      endWorkspaceSession();
      return { saved: await saving, db, ready: workspaceReady };
    }, appointmentRecord(1, '10:00'));
    assert.deepEqual(outcome, { saved: false, db: null, ready: false });
    assert.equal(await page.textContent('#content'), '');
    assert.equal(await page.textContent('#business-label'), '');
    assert.notEqual(await page.textContent('#save-status'), 'Save failed');
  }, { signedIn: true });

  browser.test('a stored document that cannot be read shows the load failure', async ({ host, openWindow, screenshot }) => {
    await writeFile(path.join(await businessFolder(host), 'bookings.json'), '{"settings": {', { mode: 0o600 });
    const page = await openWorkspace(openWindow);
    assert.equal(await page.textContent('#save-status'), 'Unable to load data');
    const panel = page.locator('#content .panel');
    assert.deepEqual(await panel.locator('p').allTextContents(), [LOAD_FAILURE, 'No data has been overwritten.']);
    assert.equal(await page.evaluate(() => workspaceReady), false);
    assert.equal(await page.getAttribute('#content', 'aria-busy'), null);
    for (const width of [1440, 600]) {
      await page.setViewportSize({ width, height: 900 });
      for (const theme of ['light', 'dark']) {
        await page.evaluate((chosen) => applyTheme(chosen), theme);
        await screenshot(page, `load failure ${width} ${theme}`);
      }
    }
  }, { signedIn: true });

  browser.test('the theme switch changes the theme at once and keeps it', async ({ openWindow, screenshot }) => {
    const page = await openWorkspace(openWindow);
    assert.equal(await page.getAttribute('body', 'data-theme'), 'light');
    await page.evaluate(() => document.getElementById('content').insertAdjacentHTML('afterbegin', themeSwitch()));
    const dark = page.locator('#content .theme-switch [data-theme-choice="dark"]');
    await dark.click();
    assert.equal(await page.getAttribute('body', 'data-theme'), 'dark');
    assert.equal(await dark.getAttribute('aria-pressed'), 'true');
    assert.equal(await page.locator('#content [data-theme-choice="light"]').getAttribute('aria-pressed'), 'false');
    await screenshot(page, 'dark');

    await page.reload();
    await page.waitForFunction(() => workspaceReady);
    assert.equal(await page.getAttribute('body', 'data-theme'), 'dark');
    await page.evaluate(() => document.getElementById('content').insertAdjacentHTML('afterbegin', themeSwitch()));
    assert.equal(await page.locator('#content [data-theme-choice="dark"]').getAttribute('aria-pressed'), 'true');
    await page.locator('#content [data-theme-choice="light"] span').click();
    assert.equal(await page.getAttribute('body', 'data-theme'), 'light');
  }, { signedIn: true });

  browser.test('with nothing stored the system\'s dark scheme is used', async ({ openWindow }) => {
    const page = await openWindow('main');
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.evaluate(() => localStorage.removeItem('orvane-theme'));
    await page.reload();
    assert.equal(await page.getAttribute('body', 'data-theme'), 'dark');
  });

  browser.test('stored documents open normalised', async ({ openWindow }) => {
    const page = await openWorkspace(openWindow);
    const opened = await page.evaluate(() => db);
    // The store answers the staff sorted by name.
    assert.deepEqual(opened.staff.map(({ name, employeeCode }) => [name, employeeCode]),
      [['Asha Perera', 'EMP-12345'], ['Kamal Fernando', 'EMP-12346'], ['Workspace owner', 'EMP-12347']]);
    assert.deepEqual(opened.roles, ['Owner', 'Manager', 'Employee', 'Stylist']);
    // Stored settings win; the fields the store lacks take their defaults.
    assert.deepEqual([opened.settings.currency, opened.settings.category, opened.settings.website],
      ['EUR', 'Other', '']);
    assert.match(await page.evaluate(() => money(2500)), /2,500/);
  }, {
    document: new BookingDocument()
      .employee({ name: 'Kamal Fernando', role: ' Stylist ', employeeCode: 'EMP-12345' })
      .employee({ name: 'Asha Perera', employeeCode: 'EMP-12345' })
      .build(),
  });
});
