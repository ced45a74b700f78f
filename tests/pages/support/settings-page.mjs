import { sentCommand } from './browser.mjs';
import { openWorkspace } from './workspace-page.mjs';

// Opens one section of the Settings page the way the owner does: the
// sidebar's Settings button unless Settings is already shown (a click there
// draws the page afresh), then the section's button in the settings
// navigation.
export async function openSettingsSection(page, key) {
  if (await page.evaluate(() => page !== 'Settings')) await page.click('#nav [data-page="Settings"]');
  await page.click(`.settings-navigation [data-settings-target="${key}"]`);
}

// The workspace open on "Backups & recovery" once the check of the workspace
// load has been answered, and the status area shows `ready`.
export async function openBackups(openWindow, ready) {
  const opened = await openWorkspace(openWindow);
  await sentCommand(opened.page, 'backup_run');
  await opened.page.click('#settings-shortcut');
  await opened.page.evaluate(() => selectSettingsSection('data'));
  await opened.page.locator(`#automatic-backup-status ${ready}`).waitFor();
  return opened;
}
