// The keyboard keeps its place when the frame draws the page again: a control
// used from the keyboard has the focus again once the page is redrawn (a
// closed dialog gives it back to the control that opened it), so a second
// Enter acts again. The sidebar's button of the page already shown keeps what
// the owner typed and has not saved.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { PATIENCE_MS } from './support/browser.mjs';
import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openSettingsSection } from './support/settings-page.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

function salon() {
  return new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 1, time: '10:00', status: 'Pending' })
    .build();
}

// [what, page, the control, the key that uses it, what the page says after
// the first and the second use, read in the page].
const CONTROLS = [
  ['Calendar Today', 'Calendar', '[data-calendar-today]', 'Enter', () => calendarAnchor, [FIXED_TODAY, FIXED_TODAY]],
  ['Calendar →', 'Calendar', '[data-calendar-step="1"]', 'Enter', () => calendarAnchor,
    [dayFrom(FIXED_TODAY, 7), dayFrom(FIXED_TODAY, 14)]],
  ['Calendar ←', 'Calendar', '[data-calendar-step="-1"]', 'Enter', () => calendarAnchor,
    [dayFrom(FIXED_TODAY, 7), FIXED_TODAY]],
  ...['day', 'week', 'month', 'year'].map((view) =>
    [`Calendar ${view} view`, 'Calendar', `[data-calendar-view="${view}"]`, 'Enter', () => calendarView, [view, view]]),
  ['a sidebar page button', 'Overview', '#nav [data-page="Clients"]', 'Enter', () => page, ['Clients', 'Clients']],
  ['a status in the appointment list', 'Appointments', 'select[data-booking-status]', 'ArrowDown',
    () => db.appointments[0].status, ['Completed', 'Cancelled']],
  ['the Shop form saved with Enter', 'Settings', '#shop-form [name="business"]', 'Enter', () => db.settings.business,
    ['Studio Lumen', 'Studio Lumen']],
];

// Waits until `read` (run in the page) gives `wanted`.
async function reads(page, read, wanted) {
  const deadline = Date.now() + PATIENCE_MS;
  let value = await page.evaluate(read);
  while (value !== wanted && Date.now() < deadline) value = await page.evaluate(read);
  assert.equal(value, wanted);
}

const browser = useBrowser();

describe('a control used from the keyboard', () => {
  browser.test('has the focus again after the page is drawn again, and acts again', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const inUse = (selector) => page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);
    // A mark on the page's content goes with the next redraw.
    const mark = () => page.evaluate(() => { document.querySelector('#content > *').dataset.unchanged = ''; });
    const redrawn = () => page.waitForFunction(() => !document.querySelector('#content [data-unchanged]'));
    for (const [what, pageName, control, key, state, after] of CONTROLS) {
      await page.evaluate((name) => navigate(name), pageName);
      await page.focus(control);
      for (const expected of after) {
        await mark();
        await page.keyboard.press(key);
        await redrawn();
        await reads(page, state, expected);
        assert.equal(await inUse(control), true, `${what}: ${expected}`);
      }
    }
    // The owner sees where the keyboard is: → keeps its ring after paging.
    await page.evaluate(() => navigate('Calendar'));
    await page.focus('[data-calendar-step="1"]');
    await page.keyboard.press('Enter');
    await photograph(page, screenshot, 'calendar-next-kept');
    assert.equal(await inUse('[data-calendar-step="1"]'), true);
    assert.deepEqual(problems, []);
  }, { document: salon() });

  browser.test('in a dialog gives the focus back to the control that opened it', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const opener = '[data-open-catalog="service-form"]';
    await page.click('#nav [data-page="Services"]');
    await page.focus(opener);
    for (const name of ['Head massage', 'Beard trim']) {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => catalogDialog.open);
      await page.keyboard.type(name);
      await page.keyboard.press('Enter');
      await page.waitForFunction((added) => !catalogDialog.open && db.services.some((service) => service.name === added),
        name);
      assert.equal(await page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, opener), true,
        name);
    }
    await photograph(page, screenshot, 'services-opener-kept');
    assert.deepEqual(problems, []);
  }, { document: salon() });
});

// More appointments than a table's page holds, so the list has a paging bar.
function busySalon() {
  const document = new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' });
  for (let day = 1; day <= 12; day += 1) {
    document.appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: day, time: '10:00' });
  }
  return document.build();
}

describe('the keyboard\'s place on a redraw', () => {
  browser.test('stays on a paging bar\'s button, and goes to the sidebar button of a page opened by its shortcut',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const inUse = (selector) => page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);
      await page.click('#nav [data-page="Appointments"]');
      const next = '#content [data-paging-role="next"]';
      await page.focus(next);
      await page.evaluate(() => renderAfterSave());
      assert.equal(await inUse(next), true, 'the paging bar\'s button');

      await page.focus('#search');
      await page.keyboard.press('Control+Alt+3');
      await page.waitForFunction(() => page === 'Calendar');
      assert.equal(await inUse('#nav [data-page="Calendar"]'), true, 'the shortcut\'s page');
      assert.deepEqual(problems, []);
    }, { document: busySalon() });
});

describe('the sidebar button of the page already shown', () => {
  browser.test('keeps the Settings forms the owner changed and has not saved', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    await openSettingsSection(page, 'business');
    await page.fill('#shop-form [name="business"]', 'Studio Lumen and Co');
    await openSettingsSection(page, 'data');
    await page.fill('#automatic-backup-form [name="keep"]', '12');
    await page.click('#nav [data-page="Settings"]');
    assert.deepEqual(await page.evaluate(() => [
      document.querySelector('#shop-form [name="business"]').value,
      document.querySelector('#automatic-backup-form [name="keep"]').value,
    ]), ['Studio Lumen and Co', '12']);
    assert.deepEqual(problems, []);
  }, { document: salon() });
});
