// The Reports page in the browser against the real core: the figures of a
// fixed month, the period controls, a month and a year saved as PDF through
// the host's scripted save dialog and opened with a PDF reader (pdfinfo; the
// first page turned into an image with pdftoppm), an empty month, a cancelled
// dialog, a refused export, a year before 1900, a sign-out during an export,
// the browser preview, and
// screenshots of the page at both widths in both themes.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe } from 'node:test';
import { promisify } from 'node:util';

import { sentCommand } from './support/browser.mjs';
import { BookingDocument, FIXED_NOW } from './support/documents.mjs';
import { outputFolder, useBrowser } from './support/desk.mjs';
import { waitForAlert } from './support/editor.mjs';
import { openWorkspace, photograph, withPreviewPage } from './support/workspace-page.mjs';

const run = promisify(execFile);

const SAVED = 'PDF report saved successfully.';
const PREVIEW_ONLY = 'Open the updated desktop application to save a PDF report.';
const REFUSED = 'Save the report outside the app\'s workspace directory.';
const HOSTILE_NAME = '<img src=x onerror=alert(1)>';

// June 2025 around the fixed day (Thursday 12 June, 09:00): a visit completed
// this morning (07:00 to 08:30), one marked Completed that is still to come, a cancelled one
// with a deposit, bookings in other months; and, for the year, 34 more
// visits from January to May.
function studioDocument({ yearVisits = 0 } = {}) {
  const builder = new BookingDocument({ currency: 'EUR' })
    .employee({ name: 'Asha Perera' })
    .employee({ name: 'Kamal Silva' })
    .service({ name: 'Haircut', duration: 45, price: 25.5 })
    .service({ name: 'Colour and styling', duration: 90, price: 80 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .client({ name: HOSTILE_NAME, phone: '0770000002' })
    .client({ name: 'Kasun Perera', phone: '0770000003' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: -10, time: '10:00', status: 'Completed', deposit: 5 })
    .appointment({ client: 'Kasun Perera', service: 'Colour and styling', employee: 'Kamal Silva', inDays: 0, time: '07:00', status: 'Completed' })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', employee: 'Asha Perera', inDays: 0, time: '10:00', status: 'Completed' })
    .appointment({ client: 'Nimali Silva', service: 'Colour and styling', employee: 'Kamal Silva', inDays: 3, time: '11:00', status: 'Cancelled', deposit: 20 })
    .appointment({ client: 'Kasun Perera', service: 'Haircut', inDays: 8, time: '14:00', status: 'Pending', deposit: 10 })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 25, time: '10:00' })
    .appointment({ client: 'Kasun Perera', service: 'Haircut', employee: 'Asha Perera', inDays: -9, time: '10:00', status: 'No-show' });
  for (let index = 0; index < yearVisits; index += 1) {
    builder.appointment({ client: index % 2 ? 'Nimali Silva' : 'Kasun Perera', service: 'Haircut',
      employee: index % 3 ? 'Asha Perera' : 'Kamal Silva', inDays: -160 + index * 4, time: '15:00', status: 'Completed' });
  }
  return builder.build();
}

const browser = useBrowser();

// The core stores bookings dated before its today only when they were saved
// earlier, so the document goes in while the host's clock reads New Year's Day.
function withYear(name, body, document) {
  return browser.test(name, async (desk) => {
    await desk.host.setClock({ now: '2025-01-01T08:00:00' });
    const saved = await desk.host.invoke('main', 'save_bookings', { data: document });
    assert.equal(saved.ok, true, saved.error);
    await desk.host.setClock({ now: FIXED_NOW });
    await body(desk);
  }, { signedIn: true });
}

async function openReports(openWindow) {
  const opened = await openWorkspace(openWindow);
  await opened.page.click('#nav [data-page="Reports"]');
  await opened.page.locator('#content .report-head').waitFor();
  return opened;
}

// What the page shows: the figures, the preview's head and counts, the table.
const shownReport = (page) => page.evaluate(() => {
  const texts = (selector) => [...document.querySelectorAll(selector)].map((element) => element.textContent.trim());
  return {
    figures: [...document.querySelectorAll('.report-figure')].map((figure) =>
      [...figure.children].map((child) => child.textContent.trim())),
    heading: texts('.report-preview h2')[0],
    meta: texts('.report-preview-meta')[0],
    statuses: texts('.report-status').map((text) => text.replace(/\s+/g, ' ')),
    button: texts('[data-export-report]')[0],
    columns: texts('.report-table th'),
    rows: [...document.querySelectorAll('.report-table tbody tr:not([hidden])')].map((row) =>
      [...row.cells].map((cell) => cell.textContent.trim().replace(/\s+/g, ' '))),
    empty: texts('.report-empty')[0] ?? null,
  };
});

// The export has answered: its button is no longer busy.
const exportOver = () => document.querySelector('[data-export-report]').getAttribute('aria-busy') !== 'true';

// Exports the report on show through the scripted save dialog into `file`.
async function exportTo(page, host, file) {
  await host.setDialogs({ save: file });
  await page.click('[data-export-report]');
  await waitForAlert(page, SAVED);
  await page.waitForFunction(exportOver);
}


// The PDF reader's view of a file: page count and page size.
async function pdfInfo(file) {
  const { stdout } = await run('pdfinfo', [file]);
  const field = (name) => new RegExp(`^${name}:\\s+(.*)$`, 'm').exec(stdout)?.[1];
  return { pages: Number(field('Pages')), size: field('Page size'), version: field('PDF version') };
}

// The first page as a PNG image among the suite's screenshots.
async function firstPageImage(file, name) {
  const folder = path.join(outputFolder(), 'reports');
  await mkdir(folder, { recursive: true });
  const prefix = path.join(folder, name);
  await run('pdftoppm', ['-png', '-r', '100', '-f', '1', '-l', '1', '-singlefile', file, prefix]);
  const image = await readFile(`${prefix}.png`);
  return { width: image.readUInt32BE(16), height: image.readUInt32BE(20) };
}

describe('reports', () => {
  withYear('a month\'s figures, and the month and the year saved as PDF that a reader opens page by page', async ({ host, openWindow, screenshot }) => {
    const { page, problems } = await openReports(openWindow);
    const june = await shownReport(page);
    assert.deepEqual(june.figures, [
      ['Active bookings', '4', 'Scheduled and completed visits'],
      ['Completed service earnings', '€105.50', '2 completed past visits'],
      ['Recorded deposits', '€15.00', 'On active bookings in this period'],
      ['Booked service value', '€156.50', 'Includes scheduled future visits'],
    ]);
    assert.equal(june.heading, 'June 2025');
    assert.equal(june.meta, 'Studio Lumen · 6 total booking records');
    assert.deepEqual(june.statuses, ['Confirmed 0', 'Pending 1', 'Completed 3', 'Cancelled 1', 'No-show 1']);
    assert.equal(june.button, 'Download PDF report');
    assert.deepEqual(june.columns, ['Date and time', 'Client', 'Service', 'Employee', 'Status', 'Price', 'Deposit']);
    assert.deepEqual(june.rows[0], ['2025-06-02 10:00', 'Nimali Silva', 'Haircut', 'Asha Perera', 'Completed', '€25.50', '€5.00']);
    assert.deepEqual(june.rows[1], ['2025-06-03 10:00', 'Kasun Perera', 'Haircut', 'Asha Perera', 'No-show', '€25.50', '€0.00']);
    assert.deepEqual(june.rows[2], ['2025-06-12 07:00', 'Kasun Perera', 'Colour and styling', 'Kamal Silva', 'Completed', '€80.00', '€0.00']);
    assert.equal(june.rows[3][1], HOSTILE_NAME, 'a client name is shown as text');
    assert.deepEqual(june.rows[5], ['2025-06-20 14:00', 'Kasun Perera', 'Haircut', 'Workspace owner', 'Pending', '€25.50', '€10.00']);

    const folder = path.join(host.folders.root, 'exports');
    await mkdir(folder);
    const monthFile = path.join(folder, 'june.pdf');
    await exportTo(page, host, monthFile);
    const sent = await sentCommand(page, 'export_report');
    assert.deepEqual(sent.args, { filename: 'orvane-month-report-2025-06.pdf' });
    assert.deepEqual(sent.bytes.bytes, [...await readFile(monthFile)], 'the PDF goes as bytes, apart from the JSON arguments');
    assert.deepEqual(await pdfInfo(monthFile), { pages: 2, size: '612 x 792 pts (letter)', version: '1.4' });
    assert.deepEqual(await firstPageImage(monthFile, 'month-report-first-page'), { width: 850, height: 1100 });
    assert.equal(await page.evaluate(() => document.fonts.check('600 10px "Orvane Report Sans"') &&
      [...document.fonts].filter((face) => face.family === '"Orvane Report Sans"' || face.family === 'Orvane Report Sans')
        .every((face) => face.status === 'loaded')), true, 'the bundled report typeface loaded');

    // The year: the page's period select, then its 41 bookings over three
    // details pages after the summary (rows of two lines, 13 on the first
    // details page and 14 on later ones; the hostile name takes two lines).
    await page.selectOption('#report-period', 'year');
    await page.waitForFunction(() => document.activeElement?.id === 'report-period');
    assert.equal(await page.inputValue('#report-year'), '2025');
    assert.equal((await shownReport(page)).meta, 'Studio Lumen · 41 total booking records');
    const yearFile = path.join(folder, 'year.pdf');
    await exportTo(page, host, yearFile);
    assert.equal((await sentCommand(page, 'export_report', { count: 2 })).args.filename, 'orvane-year-report-2025.pdf');
    assert.deepEqual(await pdfInfo(yearFile), { pages: 4, size: '612 x 792 pts (letter)', version: '1.4' });
    await firstPageImage(yearFile, 'year-report-first-page');
    assert.deepEqual((await readdir(folder)).sort(), ['june.pdf', 'year.pdf']);
    assert.deepEqual(problems, []);
  }, studioDocument({ yearVisits: 34 }));

  withYear('an empty month gives two pages; a cancelled dialog writes nothing and says nothing; a refused export shows the core\'s text; a sign-out drops the answer', async ({ host, desktop, openWindow, screenshot }) => {
    const { page, problems } = await openReports(openWindow);
    await page.fill('#report-month', '2025-08');
    await page.waitForFunction(() => document.querySelector('.report-preview h2')?.textContent === 'August 2025');
    const august = await shownReport(page);
    assert.equal(august.empty, 'No bookings in this period. Choose another month or year.');
    assert.deepEqual(august.figures.map(([, total]) => total), ['0', '€0.00', '€0.00', '€0.00']);
    const folder = path.join(host.folders.root, 'exports');
    await mkdir(folder);
    const file = path.join(folder, 'august.pdf');
    await exportTo(page, host, file);
    assert.equal((await pdfInfo(file)).pages, 2);
    await firstPageImage(file, 'empty-month-first-page');

    // While the PDF is made and the dialog is open the button waits: busy,
    // not disabled, the focus kept.
    await page.evaluate(() => {
      const send = window.desktop.exportReport;
      window.desktop.exportReport = (...call) => new Promise((resolve) => {
        window.answerExport = () => {
          window.desktop.exportReport = send;
          resolve(send(...call));
        };
      });
    });
    await host.setDialogs({ save: null });
    await page.click('[data-export-report]');
    await page.waitForFunction(() => typeof window.answerExport === 'function');
    assert.deepEqual(await page.evaluate(() => {
      const button = document.querySelector('[data-export-report]');
      return [button.getAttribute('aria-busy'), button.disabled, document.activeElement === button,
        button.textContent.trim()];
    }), ['true', false, true, 'Preparing document…']);
    await page.evaluate(() => window.answerExport());
    await sentCommand(page, 'export_report', { count: 2 });
    await page.waitForFunction(exportOver);
    assert.equal(await page.locator('[data-export-report]').textContent(), 'Download PDF report');
    assert.deepEqual(await readdir(folder), ['august.pdf']);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#toast .app-alert-message')]
      .map((message) => message.textContent).filter((text) => text !== 'PDF report saved successfully.')), [],
    'a cancelled dialog shows no alert');

    desktop.refuse('export_report', REFUSED);
    await page.click('[data-export-report]');
    await waitForAlert(page, REFUSED);
    assert.equal(await page.locator('#toast .app-alert[data-kind="error"] .app-alert-message').textContent(), REFUSED);
    await page.waitForFunction(exportOver);
    desktop.allow('export_report');

    // A year before 1900 shows the report's refusal in place of the report;
    // the field keeps what was typed.
    await page.selectOption('#report-period', 'year');
    await page.fill('#report-year', '1899');
    await page.press('#report-year', 'Tab');
    await page.locator('.report-failure').waitFor();
    assert.equal(await page.locator('.report-failure').textContent(), 'Choose a valid month or year from 1900 onwards.');
    assert.equal(await page.inputValue('#report-year'), '1899');
    assert.equal(await page.locator('.report-preview').count(), 0);
    assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'report-year');
    await screenshot(page, 'year-1899');

    // A sign-out while the dialog is open drops the answer: no alert, the
    // page not drawn again.
    await page.selectOption('#report-period', 'month');
    await page.evaluate(() => {
      window.answerExport = null;
      window.desktop.exportReport = () => new Promise((resolve) => { window.answerExport = resolve; });
    });
    await page.click('[data-export-report]');
    await page.waitForFunction(() => typeof window.answerExport === 'function');
    const afterSignOut = await page.evaluate(() => {
      document.querySelector('.report-preview').dataset.drawn = 'before';
      endWorkspaceSession();
      window.answerExport(true);
      return new Promise((resolve) => setTimeout(() => resolve([isWorking('report export'),
        document.querySelectorAll('.report-preview:not([data-drawn])').length,
        document.querySelectorAll('#toast .app-alert').length]), 100));
    });
    assert.deepEqual(afterSignOut, [false, 0, 0]);
    assert.deepEqual(problems, []);
  }, studioDocument({ yearVisits: 34 }));

  withYear('the Reports page in both themes at both widths, its table paged', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openReports(openWindow);
    await page.selectOption('#report-period', 'year');
    await page.locator('.table-pagination').waitFor();
    await photograph(page, screenshot, 'reports-year');
    await page.click('.table-pagination [data-paging-role="next"]');
    const second = await shownReport(page);
    assert.equal(second.rows.length, 10);
    assert.ok(second.rows.every((cells) => cells.length === 7 && cells[0].startsWith('2025-')), 'the next page\'s rows are filled');
    await page.selectOption('#report-period', 'month');
    await photograph(page, screenshot, 'reports-month');
    assert.deepEqual(problems, []);
  }, studioDocument({ yearVisits: 34 }));

  browser.test('the browser preview explains that saving needs the desktop application', async ({ host, desktop }) => {
    await withPreviewPage({ desktop, host }, async (page) => {
      await page.getByRole('button', { name: 'Explore the preview ↗' }).click();
      await page.waitForFunction(() => workspaceReady);
      await page.evaluate(() => navigate('Reports'));
      await page.click('[data-export-report]');
      await waitForAlert(page, PREVIEW_ONLY);
      assert.equal(await page.isDisabled('[data-export-report]'), false);
    });
  });
});
