// Helpers for suites that work inside the signed-in workspace page: open it,
// switch its theme, check that the window itself never scrolls sideways, and
// photograph it at both widths in both themes.

import assert from 'node:assert/strict';

import { GUIDE_SEEN_SCRIPT } from './browser.mjs';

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
  await finishTransitions(page);
}

// Brings the transitions under way (a theme's colours, a hover's tint) to
// their end, so that what is checked or pictured is how they settle: a
// busy page may not even have started them after a fixed wait.
export function finishTransitions(page) {
  return page.evaluate(() => {
    for (const animation of document.getAnimations()) {
      if (animation instanceof CSSTransition) animation.finish();
    }
  });
}

export function scrollsSideways(page) {
  return page.evaluate(() => {
    const root = document.scrollingElement;
    return root.scrollWidth > root.clientWidth;
  });
}

// Screenshots of the page as it stands at 1440 and 600 pixels, light and
// dark, each checked for sideways scrolling; leaves it light at 1440.
export async function photograph(page, screenshot, name) {
  for (const width of [1440, 600]) {
    await page.setViewportSize({ width, height: 900 });
    for (const theme of ['light', 'dark']) {
      await useTheme(page, theme);
      assert.equal(await scrollsSideways(page), false, `${name} at ${width} in ${theme}`);
      await screenshot(page, `${name}-${width}-${theme}`);
    }
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.evaluate(() => applyTheme('light'));
}

// The main page opened as a plain browser opens it (no desktop bridge), in a
// context of its own with the page's clock installed, once the start-up
// screen's hold has run out. Its guided tour reads as seen, as in the desk.
export async function withPreviewPage({ desktop, host }, body) {
  const context = await desktop.context.browser().newContext();
  try {
    await context.addInitScript(GUIDE_SEEN_SCRIPT);
    const page = await context.newPage();
    await page.clock.install();
    await page.goto(new URL('index.html', host.url).href);
    await page.locator('#auth-screen .auth-layout').waitFor({ state: 'attached' });
    // The preview keeps the start-up screen up for a moment.
    await page.clock.runFor(9000);
    await body(page);
  } finally {
    await context.close();
  }
}
