// The backup panel in the browser against the real core: the check at
// workspace load, "Back up now" and the saved copies, a restore through the
// dialog (and a restore that fails), "Refresh status", the preferences saved and refused, the
// backup folder chosen through the host's scripted folder picker (cancelled,
// refused, failing, and back to the default), the notification bar's backup
// line, the manual export through the scripted save dialog, and screenshots
// of the panel and the dialog at both widths in both themes.

import assert from 'node:assert/strict';
import { mkdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { sentCommand, sentCommands } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { storedDocument, waitForAlert } from './support/editor.mjs';
import { openBackups } from './support/settings-page.mjs';
import { photograph } from './support/workspace-page.mjs';

const HOSTILE = '<img src=x onerror="window.injected=1">';
const FOLDER_UPDATED = 'Backup folder updated';
const BACKUPS_FOLDER = 'Orvane Bookings Backups';

function studioDocument() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 25 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '10:00' })
    .build();
}

const browser = useBrowser();

// The workspace open on the "Backups & recovery" section, its health shown.
const openBackupPanel = (openWindow) => openBackups(openWindow, '.backup-health');

// What the status area shows.
const shownStatus = (page) => page.evaluate(() => {
  const text = (selector) => document.querySelector(selector)?.textContent.trim() ?? null;
  return {
    health: text('.backup-health strong'),
    healthLine: text('.backup-health-text span'),
    healthError: Boolean(document.querySelector('.backup-health-error')),
    count: text('.backup-copy-count'),
    folder: text('.backup-path'),
    rows: [...document.querySelectorAll('#automatic-backup-status tbody tr')]
      .map((row) => [...row.cells].map((cell) => cell.textContent.trim())),
  };
});

const alertsShown = (page) => page.evaluate(() => [...document.querySelectorAll('#toast .app-alert-message')]
  .map((message) => message.textContent));

const commandCount = async (page, name) => (await sentCommands(page)).filter((entry) => entry.name === name).length;

// Clicks a control and waits until the command it sends has been answered
// (or refused, with state 'refused').
async function clickAndAnswer(page, selector, command, state = 'answered') {
  const count = await commandCount(page, command);
  await page.click(selector);
  return sentCommand(page, command, { count: count + 1, state });
}

// Clicks a folder button and waits for the check that follows its answer.
async function changeFolder(page, selector) {
  const runs = await commandCount(page, 'backup_run');
  await page.click(selector);
  await sentCommand(page, 'backup_run', { count: runs + 1 });
}

// The host's clock moves on, so each copy carries a time of its own.
const laterBy = (host, seconds) => host.setClock({ advance: seconds });

browser.test('"Back up now", the saved copies and a restore through the dialog', async ({ host, openWindow, screenshot }) => {
  const { page, problems } = await openBackupPanel(openWindow);
  // The load found no copy and made the first one.
  let shown = await shownStatus(page);
  assert.equal(shown.health, 'Your saved workspace has a backup');
  assert.equal(shown.count, '1 copy');
  const firstCopy = await page.evaluate(() => automaticBackupState.files[0]);
  const directory = await page.evaluate(() => automaticBackupState.directory);
  const { size } = await stat(path.join(directory, firstCopy.id));
  assert.equal(firstCopy.bytes, size);
  assert.deepEqual(shown.rows.map((row) => row.slice(1)),
    [[`${Math.max(1, Math.round(size / 1024))} KB`, 'Restore copy →']]);

  // The stored workspace changes; "Back up now" keeps it as a second copy.
  await laterBy(host, 60);
  const changed = studioDocument();
  changed.clients.push({ ...changed.clients[0], id: 'c-later', name: 'Kasun Perera', phone: '0770000003' });
  const saved = await host.invoke('main', 'save_bookings', { data: changed });
  assert.equal(saved.ok, true, saved.error);
  await laterBy(host, 60);
  await clickAndAnswer(page, '[data-backup-now]', 'backup_run');
  await waitForAlert(page, 'Backup saved');
  shown = await shownStatus(page);
  assert.equal(shown.count, '2 copies');
  assert.equal(await page.evaluate(() => automaticBackupState.files[1].id), firstCopy.id, 'newest first');
  await photograph(page, screenshot, 'panel');

  // The dialog: "Restore backup" only while the confirmation is ticked.
  await page.locator(`[data-restore-backup="${firstCopy.id}"]`).click();
  const dialog = page.locator('#restore-backup-dialog');
  await dialog.waitFor();
  assert.match(await dialog.locator('.restore-backup-text').textContent(),
    /^This replaces the saved booking workspace with the copy from .+\. Appointments, customers, employees, availability, services and business settings will be replaced\.$/);
  const restore = dialog.locator('[data-confirm-restore]');
  assert.equal(await restore.isDisabled(), true);
  await dialog.locator('#confirm-backup-restore').check();
  assert.equal(await restore.isDisabled(), false);
  await dialog.locator('#confirm-backup-restore').uncheck();
  assert.equal(await restore.isDisabled(), true);
  await dialog.getByRole('button', { name: 'Keep current data' }).click();
  assert.equal(await dialog.isVisible(), false);

  // A copy that vanished meanwhile: the core's text in the dialog, which stays open.
  const [secondCopy] = await page.evaluate(() => automaticBackupState.files);
  await page.locator(`[data-restore-backup="${secondCopy.id}"]`).click();
  await dialog.locator('#confirm-backup-restore').check();
  await photograph(page, screenshot, 'restore-dialog');
  await rm(path.join(directory, secondCopy.id));
  await clickAndAnswer(page, '[data-confirm-restore]', 'backup_restore', 'refused');
  await page.waitForFunction(() => document.querySelector('#restore-backup-error').textContent !== '');
  assert.equal(await dialog.locator('#restore-backup-error').textContent(), 'Choose an existing backup from this workspace.');
  assert.equal(await restore.isDisabled(), false, 'usable again after a failure');
  await dialog.locator('[data-close-restore].restore-backup-close').click();
  await clickAndAnswer(page, '[data-backup-refresh]', 'backup_status');
  assert.equal((await shownStatus(page)).count, '1 copy', 'the refreshed list');

  // The first copy restored: the workspace reloads from it, a recovery copy was made first.
  await laterBy(host, 60);
  await page.locator(`[data-restore-backup="${firstCopy.id}"]`).click();
  await dialog.locator('#confirm-backup-restore').check();
  await restore.click();
  await waitForAlert(page, 'Backup restored. Your previous workspace was backed up first.');
  assert.equal(await dialog.isVisible(), false);
  assert.deepEqual(await page.evaluate(() => [page, settingsSection, db.clients.map((client) => client.name)]),
    ['Settings', 'data', ['Nimali Silva']]);
  await page.locator('#automatic-backup-status .backup-health').waitFor();
  const loaded = await host.invoke('main', 'load_bookings');
  assert.deepEqual(loaded.value.clients.map((client) => client.name), ['Nimali Silva']);
  const files = await page.evaluate(() => automaticBackupState.files.map((file) => file.id));
  assert.equal(files.length, 2, 'the recovery copy and the restored one');
  assert.equal(files[1], firstCopy.id);
  assert.deepEqual(problems, []);
}, { document: studioDocument() });

browser.test('preferences: saved, refused by the form and by the core, and kept while typed', async ({ host, openWindow }) => {
  const { page, problems } = await openBackupPanel(openWindow);
  const form = page.locator('#automatic-backup-form');

  await form.locator('[name="enabled"]').uncheck();
  await form.locator('[name="intervalHours"]').selectOption('6');
  await form.locator('[name="keep"]').fill('12');
  await clickAndAnswer(page, '#automatic-backup-form [type="submit"]', 'backup_configure');
  await waitForAlert(page, 'Automatic backup preferences saved');
  const stored = await host.invoke('main', 'backup_status');
  assert.deepEqual(stored.value.settings, { enabled: false, intervalHours: 6, keep: 12, folder: null });
  assert.equal(await page.locator('.backup-summary-item:nth-child(2) dd').textContent(), 'Automatic backups paused');

  // "Copies to keep" out of range: the browser refuses before the core hears of it.
  const configures = await commandCount(page, 'backup_configure');
  await form.locator('[name="keep"]').fill('3');
  await page.click('#automatic-backup-form [type="submit"]');
  assert.equal(await form.locator('[name="keep"]').evaluate((input) => input.validity.rangeUnderflow), true);
  assert.equal(await commandCount(page, 'backup_configure'), configures);

  // A frequency the core does not offer: its text in the error line, the typed values kept.
  await form.locator('[name="keep"]').fill('15');
  await form.locator('[name="intervalHours"]').evaluate((select) => {
    select.add(new Option('Every 2 hours', '2'));
    select.value = '2';
  });
  await clickAndAnswer(page, '#automatic-backup-form [type="submit"]', 'backup_configure', 'refused');
  await page.waitForFunction(() => document.querySelector('#backup-operation-error').textContent !== '');
  assert.equal(await page.locator('#backup-operation-error').textContent(),
    'Choose a valid backup frequency and keep 7–100 copies.');
  assert.equal(await form.locator('[name="keep"]').inputValue(), '15');
  assert.equal(await form.locator('[name="keep"]').isDisabled(), false, 'the form is usable again');

  // A timed check leaves what the owner typed, and so does the Settings button
  // on Settings; coming back from another page shows the stored settings.
  await page.evaluate(() => checkAutomaticBackups());
  assert.equal(await form.locator('[name="keep"]').inputValue(), '15');
  await page.click('#settings-shortcut');
  await page.evaluate(() => selectSettingsSection('data'));
  assert.equal(await form.locator('[name="keep"]').inputValue(), '15');
  await page.click('#nav [data-page="Overview"]');
  await page.click('#settings-shortcut');
  await page.evaluate(() => selectSettingsSection('data'));
  assert.equal(await form.locator('[name="keep"]').inputValue(), '12');
  assert.equal(await form.locator('[name="intervalHours"]').inputValue(), '6');
  assert.equal(await form.locator('[name="enabled"]').isChecked(), false);
  assert.deepEqual(problems, []);
}, { document: studioDocument() });

browser.test('preferences typed and not saved outlive a save of the shop profile, until saved or the page is left',
  async ({ host, openWindow }) => {
    const { page, problems } = await openBackupPanel(openWindow);
    const form = page.locator('#automatic-backup-form');
    const shown = async () => [await form.locator('[name="enabled"]').isChecked(),
      await form.locator('[name="intervalHours"]').inputValue(), await form.locator('[name="keep"]').inputValue()];
    const saveShopProfile = async (name) => {
      await page.click('.settings-navigation [data-settings-target="business"]');
      await page.fill('#shop-form [name="business"]', name);
      await page.click('#shop-form .settings-save-actions button[type="submit"]');
      await waitForAlert(page, 'Shop settings saved');
      await page.click('.settings-navigation [data-settings-target="data"]');
    };

    await form.locator('[name="intervalHours"]').selectOption('6');
    await form.locator('[name="keep"]').fill('12');
    await saveShopProfile('Harbour Nails');
    assert.deepEqual(await shown(), [true, '6', '12'], 'the redraw after the save keeps the typed values');
    await clickAndAnswer(page, '[data-backup-refresh]', 'backup_status');
    assert.deepEqual(await shown(), [true, '6', '12'], 'so does a status answer');

    await clickAndAnswer(page, '#automatic-backup-form [type="submit"]', 'backup_configure');
    await waitForAlert(page, 'Automatic backup preferences saved');
    assert.deepEqual((await host.invoke('main', 'backup_status')).value.settings,
      { enabled: true, intervalHours: 6, keep: 12, folder: null });

    // Saved, the form follows the stored settings again; leaving the page
    // drops what was typed since.
    await form.locator('[name="keep"]').fill('40');
    await page.click('#nav [data-page="Overview"]');
    await page.click('#settings-shortcut');
    await page.evaluate(() => selectSettingsSection('data'));
    assert.deepEqual(await shown(), [true, '6', '12']);
    await host.invoke('main', 'backup_configure', { settings: { enabled: false, intervalHours: 12, keep: 9, folder: null } });
    await clickAndAnswer(page, '[data-backup-refresh]', 'backup_status');
    assert.deepEqual(await shown(), [false, '12', '9']);
    assert.equal((await storedDocument(host)).settings.business, 'Harbour Nails');
    assert.deepEqual(problems, []);
  }, { document: studioDocument() });

browser.test('the backup folder: chosen, cancelled, refused, failing with its text shown as text, and the default again', async ({ host, openWindow, screenshot }) => {
  const { page, problems } = await openBackupPanel(openWindow);
  const defaultFolder = (await shownStatus(page)).folder;

  // A folder chosen through the picker gets a copy at once.
  const chosen = path.join(host.folders.root, `usb ${HOSTILE}`);
  await mkdir(chosen);
  await host.setDialogs({ folder: chosen });
  await changeFolder(page, '[data-backup-folder]');
  await waitForAlert(page, FOLDER_UPDATED);
  let shown = await shownStatus(page);
  assert.ok(shown.folder.startsWith(path.join(chosen, BACKUPS_FOLDER)), shown.folder);
  assert.equal(shown.count, '1 copy');

  // A cancelled picker changes nothing and says nothing.
  await page.evaluate(() => clearAppAlerts());
  await host.setDialogs({ folder: null });
  await changeFolder(page, '[data-backup-folder]');
  assert.deepEqual(await alertsShown(page), []);
  assert.equal((await shownStatus(page)).folder, shown.folder);

  // A folder inside the program's own data folder is refused with the core's text.
  await host.setDialogs({ folder: defaultFolder });
  await clickAndAnswer(page, '[data-backup-folder]', 'backup_choose_folder', 'refused');
  await waitForAlert(page, 'Choose a backup folder outside the application data directory.');
  assert.equal((await shownStatus(page)).folder, shown.folder);

  // The chosen folder stops being usable: "Back up now" fails and says why, as text.
  await rm(path.join(chosen, BACKUPS_FOLDER), { recursive: true });
  await writeFile(path.join(chosen, BACKUPS_FOLDER), 'not a folder');
  await clickAndAnswer(page, '[data-backup-now]', 'backup_run', 'refused');
  await waitForAlert(page, 'Backup could not be created. Check the folder and try again.');
  await page.waitForFunction(() => document.querySelector('#backup-operation-error').textContent !== '');
  shown = await shownStatus(page);
  assert.equal(shown.health, 'Backup needs attention');
  assert.equal(shown.healthError, true);
  const recorded = (await host.invoke('main', 'backup_status')).value;
  assert.equal(shown.healthLine, recorded.lastError);
  assert.equal(shown.folder, recorded.directory);
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.equal(await page.locator('#content img[src="x"]').count(), 0);
  assert.equal(await page.locator('#notice-summary').textContent(), 'Backup needs attention');
  await photograph(page, screenshot, 'needs-attention');

  // The notification bar's line opens this section from another page.
  await page.evaluate(() => navigate('Overview'));
  await page.locator('#notification-bar > summary').click();
  await page.getByRole('button', { name: 'Check backups ↗' }).click();
  assert.deepEqual(await page.evaluate(() => [page, settingsSection]), ['Settings', 'data']);
  await page.locator('#automatic-backup-status .backup-health').waitFor();

  // Back to the default folder, announced; the recorded failure stays until a backup succeeds there.
  await changeFolder(page, '[data-backup-default]');
  await waitForAlert(page, FOLDER_UPDATED);
  assert.equal((await shownStatus(page)).folder, defaultFolder);
  await clickAndAnswer(page, '[data-backup-now]', 'backup_run');
  await waitForAlert(page, 'Backup saved');
  shown = await shownStatus(page);
  assert.equal(shown.healthError, false);
  assert.notEqual(await page.locator('#notice-summary').textContent(), 'Backup needs attention');
  assert.deepEqual(problems, []);
}, { document: studioDocument() });

browser.test('the manual export: saved where the owner chooses, cancelled, and refused inside the data folder', async ({ host, openWindow }) => {
  const { page, problems } = await openBackupPanel(openWindow);
  const target = path.join(host.folders.root, 'exported backup.json');

  await host.setDialogs({ save: target });
  await clickAndAnswer(page, '[data-action="export"]', 'export_backup');
  await waitForAlert(page, 'Backup exported');
  const written = JSON.parse(await readFile(target, 'utf8'));
  assert.deepEqual(written, await page.evaluate(() => db));

  await page.evaluate(() => clearAppAlerts());
  await host.setDialogs({ save: null });
  await clickAndAnswer(page, '[data-action="export"]', 'export_backup');
  assert.deepEqual(await alertsShown(page), [], 'a cancelled dialog says nothing');

  const inside = await page.evaluate(() => automaticBackupState.directory);
  await host.setDialogs({ save: path.join(inside, 'copy.json') });
  await clickAndAnswer(page, '[data-action="export"]', 'export_backup', 'refused');
  await waitForAlert(page, 'Could not export backup');
  assert.deepEqual(problems, []);
}, { document: studioDocument() });
