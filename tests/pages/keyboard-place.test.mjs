// The keyboard always has a place, also where none was noted: from a fresh
// start with the focus on nothing, a page opened by its shortcut gives the
// focus to its heading (whatever had it before; a sidebar button pressed
// keeps it), and a dialog opened from nowhere and closed again (Escape, or a
// save by Enter) gives it to the page's heading, from where the next Tab goes
// into the page. A page step of a filtered list draws the list again, so a
// row the owner changed out of its filter leaves at the step, and the counts
// say so. All with real keys.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { countSent, sentCommand } from './support/browser.mjs';
import { BookingDocument, dayFrom, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { fillNewCustomer, waitForAlert } from './support/editor.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';

const browser = useBrowser();

const CLIENTS = ['Nimali Silva', 'Kasun Perera', 'Ruvini Fernando'];

// `pending` Pending bookings, one a day from tomorrow at 10:00 (a1 first),
// and a Confirmed one after them.
function shop(pending = 2) {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 });
  for (const name of CLIENTS) document.client({ name, phone: `07700000${CLIENTS.indexOf(name)}0` });
  for (let index = 0; index <= pending; index += 1) {
    document.appointment({
      client: CLIENTS[index % CLIENTS.length], service: 'Haircut', inDays: index + 1, time: '10:00',
      status: index < pending ? 'Pending' : 'Confirmed',
    });
  }
  return document.build();
}

// Where the focus is: 'the body', 'the heading of <page>' for the shown
// page's heading, else the focused element's opening tag.
function focusPlace(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'the body';
    if (active.matches('#content h1')) return `the heading of ${document.querySelector('#page-label').textContent}`;
    return active.outerHTML.slice(0, 100);
  });
}

// The focus back on nothing, as on a fresh start before any click.
const focusOnNothing = (page) => page.evaluate(() => document.activeElement?.blur());

// Whether the focus is on an element of the page shown (its content).
const focusInThePage = (page) => page.evaluate(() => Boolean(document.activeElement?.closest('#content')));

describe('a page opened by its shortcut', () => {
  // [the chord, the page it opens, the page whose sidebar button has the
  // focus before (none: the focus is on nothing)]
  const SHORTCUTS = [
    ['Control+Alt+2', 'Appointments'],
    ['Control+Alt+3', 'Calendar'],
    ['Control+Alt+4', 'Clients'],
    ['Control+Alt+5', 'Services'],
    ['Control+Alt+6', 'Employees'],
    ['Control+Alt+W', 'Waiting list'],
    ['Control+Alt+R', 'Reports'],
    ['Control+Alt+S', 'Settings'],
    ['Control+Alt+1', 'Overview'],
    ['Control+Alt+4', 'Clients', 'Calendar'],
    ['Control+Alt+1', 'Overview', 'Overview'],
  ];
  const caseName = ([chord, , button]) => `${chord} from ${button ? `the ${button} button` : 'nothing'}`;

  browser.test('gives the focus to its heading, whatever had it; a sidebar button pressed keeps it',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      assert.equal(await focusPlace(page), 'the body', 'a fresh start has the focus on nothing');
      const focusedAfter = {};
      for (const shortcut of SHORTCUTS) {
        const [chord, , button] = shortcut;
        if (button) await page.focus(`#nav [data-page="${button}"]`);
        else await focusOnNothing(page);
        await page.keyboard.press(chord);
        focusedAfter[caseName(shortcut)] = await focusPlace(page);
      }
      assert.deepEqual(focusedAfter, Object.fromEntries(SHORTCUTS
        .map((shortcut) => [caseName(shortcut), `the heading of ${shortcut[1]}`])));

      await page.focus('#nav [data-page="Reports"]');
      await page.keyboard.press('Enter');
      assert.equal(await page.textContent('#page-label'), 'Reports');
      assert.equal(await page.evaluate(() => document.activeElement?.dataset.page), 'Reports',
        'the sidebar button pressed keeps the focus');
      assert.deepEqual(problems, []);
    }, { document: shop() });
});

describe('a dialog opened from nowhere', () => {
  // The chords that open a dialog: the new booking's, and the pass scan's
  // (which opens the scanner over it). The first opens it from a fresh
  // start, with no place noted anywhere.
  const OPENED_FROM_NOWHERE = ['Control+Alt+Q', 'Control+Alt+N'];

  browser.test('closed by Escape gives the focus to the page\'s heading, and the next Tab goes into the page',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const after = {};
      for (const chord of OPENED_FROM_NOWHERE) {
        await focusOnNothing(page);
        await page.keyboard.press(chord);
        await page.waitForSelector('#modal[open]');
        // Escape closes whatever the chord opened over the dialog too.
        while (await page.evaluate(() => document.querySelector('dialog[open]') !== null)) {
          await page.keyboard.press('Escape');
        }
        after[chord] = await focusPlace(page);
      }
      assert.deepEqual(after,
        Object.fromEntries(OPENED_FROM_NOWHERE.map((chord) => [chord, 'the heading of Overview'])));
      await photograph(page, screenshot, 'heading-focused-after-escape');
      await page.keyboard.press('Tab');
      assert.equal(await focusInThePage(page) || await focusPlace(page), true, 'the next Tab goes into the page');

      await focusOnNothing(page);
      await page.click('[data-open-shortcuts]');
      await page.waitForSelector('dialog[open]');
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.activeElement?.matches('[data-open-shortcuts]')), true,
        'a dialog opened by a button gives the focus back to it');
      assert.deepEqual(problems, []);
    }, { document: shop() });

  browser.test('saved by Enter gives the focus to the page\'s heading and stores the booking',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.keyboard.press('Control+Alt+N');
      await page.waitForSelector('#modal[open]');
      await fillNewCustomer(page);
      await page.focus('#appointment-client');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-step="2"]:not([hidden])');
      await page.fill('#appointment-date', dayFrom(FIXED_TODAY, 1));
      await page.fill('#appointment-time', '15:00');
      await page.focus('#appointment-deposit');
      const saves = await countSent(page, 'save_bookings');
      await page.keyboard.press('Enter');
      await sentCommand(page, 'save_bookings', { count: saves + 1 });
      await waitForAlert(page, 'Appointment saved');
      await page.waitForSelector('#modal:not([open])', { state: 'attached' });
      assert.equal(await focusPlace(page), 'the heading of Overview');
      assert.equal(await page.evaluate(() => db.appointments.some((booking) => booking.client === 'Ruvini Fernando')),
        true);
      await page.keyboard.press('Tab');
      assert.equal(await focusInThePage(page), true, 'the next Tab goes into the page');
      assert.deepEqual(problems, []);
    }, { document: shop() });
});

describe('a page step of a filtered list', () => {
  const LIST = '#content .appointment-list';

  // The page the list shows, its paging summary, the booking ids of its
  // rows, and the count above it.
  const listShown = (page) => page.evaluate((within) => {
    const list = document.querySelector(within);
    return {
      page: list.querySelector('[aria-current="page"]')?.textContent,
      summary: list.querySelector('.pagination-summary')?.textContent,
      rows: [...list.querySelectorAll('select[data-booking-status]')].map((select) => select.dataset.bookingStatus),
      count: document.querySelector('.appointment-count').textContent,
    };
  }, LIST);

  const ids = (from, to) => Array.from({ length: to - from + 1 }, (_, index) => `a${from + index}`);

  browser.test('takes out the row the owner changed out of the filter, and the counts say so',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.click('#nav [data-page="Appointments"]');
      await page.selectOption('#status-filter', 'Pending');
      await page.focus('select[data-booking-status="a1"]');
      const saves = await countSent(page, 'save_bookings');
      await page.keyboard.press('ArrowDown');
      await sentCommand(page, 'save_bookings', { count: saves + 1 });
      await page.waitForFunction(() => db.appointments[0].status === 'Completed'
        && !document.querySelector('select[data-booking-status="a1"][aria-busy]'));
      assert.deepEqual(await listShown(page), {
        page: '1', summary: 'Showing 1–10 of 14', rows: ids(1, 10), count: '14 of 15 appointments',
      }, 'the changed row stays while the owner is on it');

      await page.focus(`${LIST} [data-paging-role="next"]`);
      await page.keyboard.press('Enter');
      assert.deepEqual(await listShown(page), {
        page: '2', summary: 'Showing 11–13 of 13', rows: ids(12, 14), count: '13 of 15 appointments',
      }, 'the next page');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Page 2',
        'the last page\'s Next takes no focus: its page number has it');

      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.dataset.pagingRole), 'previous');
      await page.keyboard.press('Enter');
      assert.deepEqual(await listShown(page), {
        page: '1', summary: 'Showing 1–10 of 13', rows: ids(2, 11), count: '13 of 15 appointments',
      }, 'back on the first page');
      assert.deepEqual(problems, []);
    }, { document: shop(14) });
});
