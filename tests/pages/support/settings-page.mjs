// Opens one section of the Settings page the way the owner does: the
// sidebar's Settings button unless Settings is already shown (a click there
// draws the page afresh), then the section's button in the settings
// navigation.
export async function openSettingsSection(page, key) {
  if (await page.evaluate(() => page !== 'Settings')) await page.click('#nav [data-page="Settings"]');
  await page.click(`.settings-navigation [data-settings-target="${key}"]`);
}
