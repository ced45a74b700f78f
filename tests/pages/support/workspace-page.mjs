// Helpers for suites that work inside the signed-in workspace page: open it,
// switch its theme, and check that the window itself never scrolls sideways.

// Opens the main window and waits until the owner is in the workspace; page
// errors and native dialogs are collected for the test to check.
export async function openWorkspace(openWindow) {
  const page = await openWindow('main');
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('dialog', (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden);
  return { page, problems };
}

export async function useTheme(page, theme) {
  await page.evaluate((chosen) => applyTheme(chosen), theme);
  // The theme's colours settle after their short transition.
  await page.waitForTimeout(250);
}

export function scrollsSideways(page) {
  return page.evaluate(() => {
    const root = document.scrollingElement;
    return root.scrollWidth > root.clientWidth;
  });
}
