// The Clients page in the browser against the real core: the directory in
// name order with its counts and last bookings (which no filter reduces), the
// name, date and service filters (dates and service met by the same booking,
// a renamed service still offered, focus and caret kept while typing),
// "Clear filters", paging past ten clients, names and services that look like
// markup shown as text, the booking history dialog (details, totals, an
// unknown employee, paging, "View details ↗" opening the booking, closing,
// emptied at sign-out), "Book appointment ↗", and screenshots of the
// directory and a history in both themes at 1440 and 600 pixels.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument, dayFrom, FIXED_NOW, FIXED_TODAY } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { problemsInView } from './support/in-view.mjs';
import { openWorkspace, photograph, scrollsSideways, useTheme } from './support/workspace-page.mjs';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const HOSTILE_SERVICE = '<b>Spa</b>';
const RENAMED_SERVICE = 'Keratin (old name)';
const SUMMARY = 'customers · Dates and service match the same booking. Visit counts include all recorded bookings.';
const TOMORROW = dayFrom(FIXED_TODAY, 1);
const GUESTS = ['Guest 01', 'Guest 02', 'Guest 03', 'Guest 04', 'Guest 05', 'Guest 06'];
// The directory in the locale's name order: punctuation first, "Ömer" with the Os.
const NAME_ORDER = [HOSTILE_NAME, 'Ama Jayawardena', ...GUESTS, 'Kasun Perera', 'Nimali Silva', 'Ömer Demir',
  'Zara Khan'];

// Twelve clients. Nimali, regular with a pass, has thirteen bookings: ten
// completed manicures in May, a cancelled colour on 2 June and two haircuts
// tomorrow (09:00 and 11:00). Kasun gave no details and had a colour on 9
// June with an employee since removed. Ama gave only an e-mail; the hostile
// name, regular without a pass, books a service whose name looks like markup;
// Ömer's booking carries a service's former name; the six guests never
// booked.
function directory() {
  const document = new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .service({ name: 'Colour', duration: 60, price: 4000 })
    .service({ name: 'Manicure', duration: 30, price: 1800 })
    .service({ name: HOSTILE_SERVICE, duration: 30, price: 1000 })
    .service({ name: 'Pedicure', duration: 30, price: 2000 })
    .client({
      name: 'Nimali Silva', phone: '0771234567', email: 'nimali@example.com', nic: '199012345678', gender: 'female',
      addressLine1: '12 Temple Road', city: 'Kandy', postalCode: '20000', regular: true, passCode: 'a1b2c3d4e5f6',
    })
    .client({ name: 'Kasun Perera' })
    .client({ name: HOSTILE_NAME, phone: '0712345678', regular: true })
    .client({ name: 'Ama Jayawardena', contact: 'ama@example.com', email: 'ama@example.com' })
    .client({ name: 'Ömer Demir', phone: '0715550000' })
    .client({ name: 'Zara Khan', phone: '0716660000' });
  for (const name of GUESTS) document.client({ name, phone: '0700000000' });
  for (let day = 0; day < 10; day += 1) {
    document.appointment({ client: 'Nimali Silva', service: 'Manicure', employee: 'Asha Perera', inDays: -40 + day,
      status: 'Completed', deposit: 500 });
  }
  document
    .appointment({ client: 'Nimali Silva', service: 'Colour', employee: 'Asha Perera', inDays: -10, time: '14:00',
      status: 'Cancelled' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '09:00' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '11:00',
      deposit: 1000 })
    .appointment({ client: 'Kasun Perera', service: 'Colour', inDays: -3, time: '15:30', status: 'Pending' })
    .appointment({ client: 'Ama Jayawardena', service: 'Haircut', inDays: 5 })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', inDays: 3 })
    .appointment({ client: HOSTILE_NAME, service: HOSTILE_SERVICE, inDays: 4 })
    .appointment({ client: 'Ömer Demir', service: 'Pedicure', inDays: 2 })
    .appointment({ client: 'Zara Khan', service: 'Manicure', inDays: -1, status: 'Completed' });
  const built = document.build();
  const byClient = (name) => built.appointments.filter((booking) => booking.client === name);
  byClient('Kasun Perera')[0].staff = 's99';
  byClient('Ömer Demir')[0].service = RENAMED_SERVICE;
  return built;
}

const browser = useBrowser();

// The core stores bookings dated before its today only when they were saved
// earlier, so the document goes in while the host's clock reads January.
function withHistory(name, body) {
  return browser.test(name, async (desk) => {
    await desk.host.setClock({ now: '2025-01-02T09:00:00' });
    const saved = await desk.host.invoke('main', 'save_bookings', { data: directory() });
    assert.equal(saved.ok, true, saved.error);
    await desk.host.setClock({ now: FIXED_NOW });
    await body(desk);
  }, { signedIn: true });
}

async function openClients(openWindow) {
  const opened = await openWorkspace(openWindow);
  await opened.page.click('#nav [data-page="Clients"]');
  await opened.page.evaluate(() => finishEntrances());
  return opened;
}

const cellText = (cell) => cell.innerText.replace(/\s+/g, ' ').trim();

// The shown rows of the directory, each as its cells' texts.
const tableRows = (page) => page.$$eval('#content .client-table tbody tr:not([hidden])', (rows) =>
  rows.map((row) => [...row.cells].map((cell) => cell.innerText.replace(/\s+/g, ' ').trim())));

const shownNames = async (page) => (await tableRows(page)).map((row) => row[0]);

const summary = (page) => page.textContent('#content .client-count');

// The history dialog as it reads.
const historyState = (page) => page.evaluate(() => {
  const dialog = document.getElementById('client-history-dialog');
  const texts = (selector) => [...dialog.querySelectorAll(selector)].map((element) =>
    element.innerText.replace(/\s+/g, ' ').trim());
  return {
    open: dialog.open,
    label: document.getElementById(dialog.getAttribute('aria-labelledby'))?.textContent,
    eyebrow: dialog.querySelector('.eyebrow')?.textContent,
    who: texts('.client-history-who span, .client-history-who strong'),
    details: [...dialog.querySelectorAll('.client-detail')].map((detail) =>
      [detail.querySelector('dt').textContent, detail.querySelector('dd').textContent]),
    totals: texts('.client-history-total'),
    note: dialog.querySelector('.client-history-note')?.textContent,
    heads: [...dialog.querySelectorAll('th')].map((head) => head.textContent),
    rows: [...dialog.querySelectorAll('tbody tr:not([hidden])')].map((row) =>
      [...row.cells].map((cell) => cell.innerText.replace(/\s+/g, ' ').trim())),
    paging: dialog.querySelector('.pagination-summary')?.textContent ?? '',
  };
});

async function openHistory(page, id) {
  await page.click(`#content [data-client-history="${id}"]`);
  await page.waitForSelector('#client-history-dialog[open]');
}

describe('the client directory', () => {
  withHistory('lists every client in name order with counts, last bookings, types and actions; pages past ten; markup stays text; books a client',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openClients(openWindow);
      assert.equal(await page.textContent('#content h1'), 'Client directory');
      assert.equal(await page.textContent('#content .page-subtitle'),
        'All-time customer records. Promote returning customers to regular status to issue QR passes.');
      assert.deepEqual(await page.$$eval('#content .client-filters label', (labels) =>
        labels.map((label) => [label.firstChild.textContent, label.querySelector('input, select').id])), [
        ['Customer name or contact', 'client-name-filter'], ['Booking date from', 'client-date-from'],
        ['Booking date to', 'client-date-to'], ['Service', 'client-service-filter'],
      ]);
      assert.equal(await page.getAttribute('#client-name-filter', 'placeholder'), 'Search customers…');
      assert.deepEqual(await page.$$eval('#client-date-from, #client-date-to', (fields) => fields.map((field) => field.type)),
        ['date', 'date']);
      assert.equal(await page.textContent('[data-action="clear-clients"]'), 'Clear filters');
      assert.equal(await summary(page), `12 of 12 ${SUMMARY}`);
      assert.deepEqual(await page.$$eval('.client-table th', (heads) => heads.map((head) => head.textContent)),
        ['Customer', 'Contact', 'Bookings', 'Last booking', 'Customer type', 'Actions']);

      const book = 'View bookings Book appointment ↗';
      const firstPage = await tableRows(page);
      assert.deepEqual(firstPage.map((row) => row[0]), NAME_ORDER.slice(0, 10));
      assert.deepEqual(firstPage[0], [HOSTILE_NAME, '0712345678', '2', dayFrom(FIXED_TODAY, 4), 'Regular customer',
        `${book} Generate QR code`]);
      assert.deepEqual(firstPage[1], ['Ama Jayawardena', '— ama@example.com', '1', dayFrom(FIXED_TODAY, 5),
        'Standard customer', `${book} Mark as regular`]);
      assert.deepEqual(firstPage[2], ['Guest 01', '0700000000', '0', '—', 'Standard customer', `${book} Mark as regular`]);
      assert.deepEqual(firstPage[8], ['Kasun Perera', '—', '1', dayFrom(FIXED_TODAY, -3), 'Standard customer',
        `${book} Mark as regular`]);
      assert.deepEqual(firstPage[9], ['Nimali Silva', '0771234567 nimali@example.com', '13', TOMORROW,
        'Regular customer', `${book} View QR pass`]);
      assert.deepEqual(await page.$eval('.client-table tr:has([data-client-history="c1"])', (row) => ({
        keys: [...row.querySelectorAll('button')].map((button) =>
          Object.entries(button.dataset).map(([key, value]) => `${key}=${value}`).join()),
        regular: row.querySelector('.badge').className,
        email: row.querySelector('.client-contact small')?.textContent,
      })), {
        keys: ['clientHistory=c1', 'bookClient=c1', 'customerPass=c1'],
        regular: 'badge confirmed',
        email: 'nimali@example.com',
      });
      assert.equal(await page.$$eval('#content img, #content b', (found) => found.length), 0,
        'a name or service never becomes markup');

      assert.equal(await page.textContent('#content .pagination-summary'), 'Showing 1–10 of 12');
      await page.click('#content .pagination-button[data-paging-role="next"]');
      assert.deepEqual(await tableRows(page), [
        ['Ömer Demir', '0715550000', '1', dayFrom(FIXED_TODAY, 2), 'Standard customer', `${book} Mark as regular`],
        ['Zara Khan', '0716660000', '1', dayFrom(FIXED_TODAY, -1), 'Standard customer', `${book} Mark as regular`],
      ]);
      await page.click('#content .pagination-button[data-paging-role="previous"]');
      await photograph(page, screenshot, 'directory');

      await page.click('#content [data-book-client="c4"]');
      await page.waitForSelector('#modal[open]');
      assert.deepEqual(await page.evaluate(() => [selectedClientId, document.querySelector('#modal-title').textContent,
        document.querySelector('#appointment-client').value]), ['c4', 'New appointment', 'Ama Jayawardena'],
      '"Book appointment ↗" opens the appointment dialog for that client');
      assert.deepEqual(problems, []);
    });

  withHistory('the filters narrow by name, dates and service on the same booking, keep focus and caret, and clear',
    async ({ openWindow }) => {
      const { page, problems } = await openClients(openWindow);
      assert.deepEqual(await page.$$eval('#client-service-filter option', (options) =>
        options.map((option) => [option.value, option.textContent, option.selected])), [
        ['', 'All services', true], [HOSTILE_SERVICE, HOSTILE_SERVICE, false], ['Colour', 'Colour', false],
        ['Haircut', 'Haircut', false], [RENAMED_SERVICE, RENAMED_SERVICE, false], ['Manicure', 'Manicure', false],
        ['Pedicure', 'Pedicure', false],
      ], 'every service of the catalogue and of the bookings, in code-unit order');

      await page.click('#client-name-filter');
      await page.keyboard.type('nmali');
      for (let step = 0; step < 4; step += 1) await page.keyboard.press('ArrowLeft');
      await page.keyboard.type('i');
      assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value,
        document.activeElement.selectionStart]), ['client-name-filter', 'nimali', 2]);
      assert.deepEqual(await shownNames(page), ['Nimali Silva']);
      assert.equal(await summary(page), `1 of 12 ${SUMMARY}`);

      const walk = [
        // [what, name, from, to, service, shown]
        ['an e-mail address', 'EXAMPLE.com', '', '', '', ['Ama Jayawardena', 'Nimali Silva']],
        ['the contact of a client', '07123', '', '', '', [HOSTILE_NAME]],
        ['a service', '', '', '', 'Haircut', [HOSTILE_NAME, 'Ama Jayawardena', 'Nimali Silva']],
        ['a service and an open-ended "from" date', '', dayFrom(FIXED_TODAY, 3), '', 'Haircut',
          [HOSTILE_NAME, 'Ama Jayawardena']],
        ['dates in range only for another service', '', dayFrom(FIXED_TODAY, -40), dayFrom(FIXED_TODAY, -1),
          'Haircut', []],
        ['one day', '', dayFrom(FIXED_TODAY, -3), dayFrom(FIXED_TODAY, -3), '', ['Kasun Perera']],
        ['a service under its former name', '', '', '', RENAMED_SERVICE, ['Ömer Demir']],
        ['a service whose name looks like markup', '', '', '', HOSTILE_SERVICE, [HOSTILE_NAME]],
        ['a range that only the cancelled colour meets', '', dayFrom(FIXED_TODAY, -10), dayFrom(FIXED_TODAY, -10),
          'Colour', ['Nimali Silva']],
      ];
      for (const [what, name, from, to, service, shown] of walk) {
        await page.click('[data-action="clear-clients"]');
        if (name) await page.fill('#client-name-filter', name);
        if (from) {
          await page.fill('#client-date-from', from);
          assert.equal(await page.evaluate(() => document.activeElement.id), 'client-date-from', what);
        }
        if (to) {
          await page.fill('#client-date-to', to);
          assert.equal(await page.evaluate(() => document.activeElement.id), 'client-date-to', what);
        }
        if (service) {
          await page.selectOption('#client-service-filter', service);
          assert.equal(await page.evaluate(() => document.activeElement.id), 'client-service-filter', what);
        }
        assert.deepEqual(await shownNames(page), shown.length ? shown : ['No customers match these filters.'], what);
        assert.equal(await summary(page), `${shown.length} of 12 ${SUMMARY}`, what);
      }
      assert.deepEqual(await tableRows(page), [['Nimali Silva', '0771234567 nimali@example.com', '13', TOMORROW,
        'Regular customer', 'View bookings Book appointment ↗ View QR pass']], 'counts and last booking ignore the filters');
      assert.deepEqual(await page.evaluate(() => [clientDateFrom, clientDateTo, clientServiceFilter]),
        [dayFrom(FIXED_TODAY, -10), dayFrom(FIXED_TODAY, -10), 'Colour']);

      await page.click('[data-action="clear-clients"]');
      assert.deepEqual(await page.$$eval('#client-name-filter, #client-date-from, #client-date-to, #client-service-filter',
        (fields) => fields.map((field) => field.value)), ['', '', '', '']);
      assert.equal(await summary(page), `12 of 12 ${SUMMARY}`);
      assert.deepEqual(problems, []);
    });
});

describe('long names in the directory', () => {
  // Names of 41 to 56 characters as owners type them, and one single word
  // longer than its column, which alone may break. Contacts are one word
  // each and may break anywhere.
  const LONG_NAMES = ['Maximiliane Hohenberg-Schwarzenfels von Altenburg', 'Dilrukshi Wickramasinghe Senanayake Jayasuriya',
    'Anne-Marie Delacroix-Beaumont de Saint-Exupéry Vallée'];
  const ONE_WORD = 'Tshilidzimmanuelakhanyisiwelindokuhlenkosinathimbalenhle';
  const emailOf = (name) => `${name.split(' ')[0].toLowerCase()}@example.com`;
  const OWN_TEXTS = [ONE_WORD, ...[...LONG_NAMES, ONE_WORD].map(emailOf)];

  browser.test('wrap between words from 600 to 1440 pixels in both themes; the row controls stay in view at 1440',
    async ({ openWindow, screenshot }) => {
      assert.deepEqual([ONE_WORD.length, ...LONG_NAMES.map((name) => name.length)], [56, 49, 46, 53]);
      const { page, problems } = await openClients(openWindow);
      for (const width of [600, 1024, 1280, 1440]) {
        await page.setViewportSize({ width, height: 900 });
        for (const theme of ['light', 'dark']) {
          await useTheme(page, theme);
          const seen = await problemsInView(page, { rowControlsInView: width >= 1440, ownTexts: OWN_TEXTS });
          assert.deepEqual(seen, [], `${width} px, ${theme}`);
          await screenshot(page, `long-names-${width}-${theme}`);
        }
        assert.equal(await scrollsSideways(page), false, `${width} px: only the table scrolls sideways`);
        if (width === 600) {
          assert.equal(await page.$eval('#content .client-table', (table) =>
            table.getBoundingClientRect().width <= table.parentElement.clientWidth), true, 'the narrow table fits its window');
        }
      }
      assert.deepEqual(problems, []);
    }, {
      document: (() => {
        const document = new BookingDocument().service({ name: 'Haircut', duration: 45, price: 2500 });
        for (const name of [...LONG_NAMES, ONE_WORD]) document.client({ name, phone: '0771234567', email: emailOf(name) });
        return document.build();
      })(),
    });
});

describe('a client\'s booking history', () => {
  withHistory('shows details, totals and every booking paged; View details opens the booking; the dialog closes three ways',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openClients(openWindow);
      await openHistory(page, 'c1');
      const heads = ['Date', 'Time', 'Service', 'Employee', 'Status', 'Price', 'Deposit received', 'Details'];
      const euros = (amount) => `€${amount.toLocaleString('en-GB')}`;
      let state = await historyState(page);
      assert.deepEqual({ ...state, rows: state.rows.slice(0, 3) }, {
        open: true,
        label: 'Booking history',
        eyebrow: 'CLIENT BOOKINGS',
        who: ['Nimali Silva', '0771234567'],
        details: [['Phone number', '0771234567'], ['Email', 'nimali@example.com'], ['NIC', '199012345678'],
          ['Gender', 'Female'], ['Address', '12 Temple Road, Kandy, 20000']],
        totals: ['13 Total bookings', '10 Completed', '1 Cancelled'],
        note: 'All recorded bookings for this customer, including upcoming and cancelled bookings. Client-table filters do not limit this history.',
        heads,
        rows: [
          [TOMORROW, '11:00', 'Haircut', 'Asha Perera', 'Confirmed', euros(2500), euros(1000), 'View details ↗'],
          [TOMORROW, '09:00', 'Haircut', 'Asha Perera', 'Confirmed', euros(2500), euros(0), 'View details ↗'],
          [dayFrom(FIXED_TODAY, -10), '14:00', 'Colour', 'Asha Perera', 'Cancelled', euros(4000), euros(0),
            'View details ↗'],
        ],
        paging: 'Showing 1–10 of 13',
      });
      assert.equal(state.rows.length, 10);
      assert.deepEqual(await page.$$eval('#client-history-dialog .badge', (badges) =>
        badges.slice(0, 3).map((shown) => shown.className)), ['badge confirmed', 'badge confirmed', 'badge cancelled']);
      assert.deepEqual(await page.$$eval('#client-history-dialog [translate="no"]', (found) =>
        found.map((element) => element.textContent)), [
        'Nimali Silva0771234567', '0771234567', 'nimali@example.com', '199012345678', '12 Temple Road, Kandy, 20000',
      ], 'the client\'s own words are kept from translation');
      assert.equal(await page.getAttribute('#client-history-dialog .client-history-close', 'aria-label'),
        'Close booking history');
      await page.click('#client-history-dialog .pagination-button[data-paging-role="next"]');
      state = await historyState(page);
      assert.deepEqual(state.rows.map((row) => [row[0], row[2], row[4]]), [
        [dayFrom(FIXED_TODAY, -38), 'Manicure', 'Completed'],
        [dayFrom(FIXED_TODAY, -39), 'Manicure', 'Completed'],
        [dayFrom(FIXED_TODAY, -40), 'Manicure', 'Completed'],
      ]);
      await page.click('#client-history-dialog .pagination-button[data-paging-role="previous"]');
      // Clicking the paging bar scrolled the dialog down to it.
      await page.evaluate(() => clientHistoryDialog.scrollTo(0, 0));
      await photograph(page, screenshot, 'history');

      // The oldest booking, from the dialog's second page, opens in the appointment dialog.
      await page.click('#client-history-dialog .pagination-button[data-paging-role="next"]');
      const oldest = await page.$eval('#client-history-dialog tbody tr:not([hidden]):last-child [data-history-details]',
        (button) => button.dataset.historyDetails);
      await page.click(`[data-history-details="${oldest}"]`);
      await page.waitForSelector('#modal[open]');
      assert.deepEqual(await page.evaluate(() => [clientHistoryDialog.open, document.querySelector('#modal-title').textContent,
        document.querySelector('#appointment-form').elements.id.value,
        document.querySelector('#appointment-client').value]), [false, 'Edit appointment', oldest, 'Nimali Silva']);
      await page.click('[data-cancel-appointment]');

      // Kasun gave no details; his colour was done by an employee since removed.
      await openHistory(page, 'c2');
      state = await historyState(page);
      assert.deepEqual([state.who, state.details, state.totals, state.rows, state.paging], [
        ['Kasun Perera'],
        [['Phone number', 'Not provided'], ['Email', 'Not provided'], ['NIC', 'Not provided'],
          ['Gender', 'Not provided'], ['Address', 'Not provided']],
        ['1 Total bookings', '0 Completed', '0 Cancelled'],
        [[dayFrom(FIXED_TODAY, -3), '15:30', 'Colour', 'Unknown', 'Pending', euros(4000), euros(0), 'View details ↗']],
        '',
      ]);
      await page.click('#client-history-dialog .client-history-close');
      assert.equal(await page.evaluate(() => clientHistoryDialog.open), false, 'closed by ×');

      // A guest never booked; the footer's Close and Escape close the dialog.
      await openHistory(page, 'c7');
      state = await historyState(page);
      assert.deepEqual([state.totals, state.rows], [['0 Total bookings', '0 Completed', '0 Cancelled'],
        [['No bookings recorded for this customer.']]]);
      await page.click('#client-history-dialog .client-history-footer [data-close-history]');
      assert.equal(await page.evaluate(() => clientHistoryDialog.open), false, 'closed by Close');

      // The hostile name is text in the dialog too.
      await openHistory(page, 'c3');
      state = await historyState(page);
      assert.deepEqual([state.who, state.rows.map((row) => row[2])], [[HOSTILE_NAME, '0712345678'],
        [HOSTILE_SERVICE, 'Haircut']]);
      assert.equal(await page.$$eval('#client-history-dialog img, #client-history-dialog b', (found) => found.length), 0);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => clientHistoryDialog.open), false, 'closed by Escape');
      assert.deepEqual(problems, []);
    });

  withHistory('a sign-out leaves no customer\'s history in the page, whether the dialog was open or closed',
    async ({ openWindow }) => {
      const { page, problems } = await openClients(openWindow);
      const dialogState = () => page.evaluate(() =>
        [clientHistoryDialog.open, clientHistoryDialog.childElementCount, clientHistoryDialog.textContent]);

      // Open when the session ends.
      await openHistory(page, 'c3');
      await page.evaluate(() => endWorkspaceSession());
      assert.deepEqual(await dialogState(page), [false, 0, '']);

      // Closed, then the owner signs out from the header.
      await page.evaluate(() => loadWorkspace());
      await page.click('#nav [data-page="Clients"]');
      await openHistory(page, 'c1');
      await page.keyboard.press('Escape');
      await page.click('.header-right [data-signout]');
      await page.waitForFunction(() => !workspaceReady && !document.querySelector('#auth-screen').hidden);
      assert.deepEqual(await dialogState(page), [false, 0, '']);
      assert.deepEqual(problems, []);
    });
});
