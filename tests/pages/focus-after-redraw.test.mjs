// Where the keyboard goes when a redraw takes away the control it was on: the
// same control in the next row that remains, else in the previous one, else
// the list or the page's heading, never the page's body. A control the
// redraw still draws keeps the focus as the very same element, and a dialog
// gives the focus back to its opener even when a redraw replaced the opener
// while the dialog was open.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { countSent, sentCommand } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openBackups } from './support/settings-page.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const browser = useBrowser();

// Where the focus is, in the words of the cases below: a booking's id for
// its status control, 'the list or its heading', 'the body', or the focused
// element's opening tag.
function focusPlace(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'the body';
    if (active.matches('select[data-booking-status]')) return active.dataset.bookingStatus;
    if (active.matches('#content :is(h1, h2)') || active.closest('#content .appointment-list')) {
      return 'the list or its heading';
    }
    return active.outerHTML.slice(0, 80);
  });
}

function threePending() {
  const document = new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: 'Kasun Perera', phone: '0770000003' });
  for (const [inDays, client] of [[1, 'Nimali Silva'], [2, 'Kasun Perera'], [3, 'Nimali Silva']]) {
    document.appointment({ client, service: 'Haircut', inDays, time: '10:00', status: 'Pending' });
  }
  return document.appointment({ client: 'Kasun Perera', service: 'Haircut', inDays: 4 }).build();
}

// [where the owner starts, where the focus is after each booking confirmed].
const PENDING_ROUNDS = [
  ['the first row', 'a1', ['a2', 'a3', 'the list or its heading']],
  ['the last row', 'a3', ['a2', 'a1', 'the list or its heading']],
];

describe('the Pending list confirmed row by row from the keyboard', () => {
  for (const [start, first, places] of PENDING_ROUNDS) {
    browser.test(`from ${start}, the focus goes to the next row that remains, else the previous, else the list`,
      async ({ openWindow }) => {
        const { page, problems } = await openWorkspace(openWindow);
        await page.click('#nav [data-page="Appointments"]');
        await page.selectOption('#status-filter', 'Pending');
        await page.focus(`select[data-booking-status="${first}"]`);
        let id = first;
        for (const [round, expected] of places.entries()) {
          // Pending → Confirmed (the option above it), the way chromium
          // changes a focused select.
          await page.keyboard.press('ArrowUp');
          await page.waitForFunction((confirmed) =>
            db.appointments.find((booking) => booking.id === confirmed).status === 'Confirmed'
            && !document.querySelector(`select[data-booking-status="${confirmed}"]`), id);
          assert.equal(await focusPlace(page), expected, `${id} confirmed (round ${round + 1})`);
          id = expected;
        }
        assert.deepEqual(problems, []);
      }, { document: threePending() });
  }
});

// The workspace open on "Backups & recovery", its first copy made by the
// check of the load.
const openBackupList = (openWindow) => openBackups(openWindow, '[data-restore-backup]');

// The check the minute timer runs, run once to its end.
async function timedCheck(page) {
  const runs = await countSent(page, 'backup_run');
  await page.evaluate(() => checkAutomaticBackups());
  await sentCommand(page, 'backup_run', { count: runs + 1 });
}

describe('the backup list redrawn by its timed check', () => {
  browser.test('keeps the focused "Restore copy" as the same button, and gives it back when its dialog closes',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openBackupList(openWindow);
      const id = await page.evaluate(() => automaticBackupState.files[0].id);
      const restore = `[data-restore-backup="${id}"]`;
      const onRestore = () => page.evaluate((wanted) => ({
        button: document.activeElement?.matches(wanted) ?? false,
        same: document.activeElement?.markedByTheTest === true,
      }), restore);

      await page.focus(restore);
      await page.evaluate(() => { document.activeElement.markedByTheTest = true; });
      await timedCheck(page);
      const duringTheCheck = await onRestore();
      await photograph(page, screenshot, 'restore-copy-kept');

      await page.focus(restore);
      await page.keyboard.press('Enter');
      await page.waitForSelector('#restore-backup-dialog[open]');
      await timedCheck(page);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#restore-backup-dialog:not([open])', { state: 'attached' });
      const afterTheDialog = (await onRestore()).button || await focusPlace(page);
      assert.deepEqual({ duringTheCheck, afterTheDialog },
        { duringTheCheck: { button: true, same: true }, afterTheDialog: true });
      assert.deepEqual(problems, []);
    }, { document: threePending() });
});

// [what, the page, how the owner gets to the opener, the key that opens the
// dialog, the control that must have the focus once it closes].
const OPENERS = [
  ['an Edit button of the appointment list', 'Appointments', ['[data-edit="a1"]', []], 'Enter', '[data-edit="a1"]'],
  ['the new booking shortcut, from a date being typed', 'Appointments', ['#appointment-date-from', ['0', '6']],
    'Control+Alt+N', '#appointment-date-from'],
  ['a booking of the Calendar', 'Calendar', ['#content .calendar-booking[data-edit="a1"]', []], 'Enter',
    '#content .calendar-booking[data-edit="a1"]'],
];

describe('a dialog whose opener a redraw replaced while it was open', () => {
  browser.test('gives the focus back to the opener drawn again', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const backOn = {};
    for (const [what, pageName, [opener, keys], open, back] of OPENERS) {
      await page.click(`#nav [data-page="${pageName}"]`);
      await page.focus(opener);
      for (const key of keys) await page.keyboard.press(key);
      await page.keyboard.press(open);
      await page.waitForSelector('#modal[open]');
      await page.evaluate(() => render());
      await page.keyboard.press('Escape');
      await page.waitForSelector('#modal:not([open])', { state: 'attached' });
      const onOpener = await page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, back);
      backOn[what] = onOpener ? 'the opener' : await focusPlace(page);
    }
    assert.deepEqual(backOn, Object.fromEntries(OPENERS.map(([what]) => [what, 'the opener'])));
    assert.deepEqual(problems, []);
  }, { document: threePending() });
});
