'use strict';

// The Reports page's figures for a fixed month and year, its amounts, and the
// PDF writer: the file it packs (checked byte for byte) and the pages it
// paints, on a canvas that records what is drawn.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageValue, runScripts } = require('./page-context.js');

const BAD_PERIOD = 'Choose a valid month or year from 1900 onwards.';

// A canvas whose text is `0.4 × size` wide per character (about a sans-serif
// face's average), and whose JPEG
// encoding is the page's number and its painted texts, so a test reads the
// pages back from the PDF's image streams.
function recordingCanvas() {
  const pages = [];
  let texts = [];
  let font = '';
  const context = {
    set font(value) { font = value; },
    get font() { return font; },
    fillStyle: '',
    textBaseline: '',
    setTransform() {},
    fillRect(x, y, width, height) {
      if (x === 0 && y === 0 && width === 612 && height === 792) texts = [];
    },
    measureText(text) {
      const size = Number(/ ([\d.]+)px /.exec(font)[1]);
      return { width: [...text].length * size * 0.4 };
    },
    fillText(text, x, y) { texts.push({ text, x, y, font }); },
  };
  const canvas = {
    width: 0,
    height: 0,
    getContext: () => context,
    toBlob(callback, type, quality) {
      pages.push({ texts, type, quality, size: [canvas.width, canvas.height] });
      const bytes = new TextEncoder().encode(`page ${pages.length}`);
      callback({ arrayBuffer: async () => bytes.buffer });
    },
  };
  return { canvas, pages };
}

function reportsPage({ canvas, today = '2026-03-15' } = {}) {
  const document = {
    addEventListener() {},
    createElement: () => canvas,
    fonts: { load: async () => [], ready: Promise.resolve() },
  };
  const page = runScripts(createPage({ document, TextEncoder, dateKey: () => today }), 'typed-date-fields.js', 'reports.js', 'report-pdf.js');
  return (name) => pageValue(page, name);
}

const ascii = (bytes) => Buffer.from(bytes).toString('latin1');

function booking(id, date, time, status, { price = 0, deposit = 0, duration = 60, client = 'Client', ...extra } = {}) {
  return { id, date, time, status, price, deposit, duration, client, service: 'Haircut', staff: 's1', ...extra };
}

describe('report figures', () => {
  const script = reportsPage();
  const summarizeReport = script('summarizeReport');
  const now = new Date(2026, 2, 20, 12, 0);
  const data = {
    appointments: [
      booking('a1', '2026-03-05', '10:00', 'Completed', { price: 10.105, deposit: 2.005, client: 'Zara' }),
      booking('a2', '2026-03-05', '10:00', 'Completed', { price: 20.2, client: 'Amal' }),
      // Completed but ends at 12:30, after now: active, not earned.
      booking('a3', '2026-03-20', '11:30', 'Completed', { price: 40 }),
      // Ends exactly at now: earned.
      booking('a4', '2026-03-20', '11:00', 'Completed', { price: 0.1 }),
      booking('a5', '2026-03-25', '09:00', 'Confirmed', { price: 30, deposit: 5 }),
      booking('a6', '2026-03-25', '09:30', 'Pending', { price: 0.2 }),
      booking('a7', '2026-03-08', '09:00', 'Cancelled', { price: 99, deposit: 50 }),
      booking('a8', '2026-03-09', '09:00', 'No-show', { price: 77, deposit: 7 }),
      booking('a9', '2026-04-01', '09:00', 'Confirmed', { price: 1000 }),
      booking('a10', '2026-02-28', '09:00', 'Completed', { price: 1000 }),
      booking('a11', '2025-03-05', '09:00', 'Completed', { price: 1000 }),
      // Whose date only looks like the month's.
      booking('a12', '2026-030-1', '09:00', 'Confirmed', { price: 1000 }),
    ],
  };

  test('a month: its rows in date, time and client order, statuses, counts and cent sums', () => {
    const report = summarizeReport(data, 'month', '2026-03', now);
    assert.deepEqual(report.rows.map((row) => row.id), ['a2', 'a1', 'a7', 'a8', 'a4', 'a3', 'a5', 'a6']);
    assert.deepEqual({ ...report.statuses },
      { Confirmed: 1, Pending: 1, Completed: 4, Cancelled: 1, 'No-show': 1 });
    assert.equal(report.bookings, 6);
    assert.equal(report.completed, 3);
    assert.equal(report.earnings, 30.41);
    assert.equal(report.deposits, 7.01);
    assert.equal(report.serviceValue, 100.61);
    assert.equal(report.label, 'March 2026');
    assert.equal(report.period, 'month');
    assert.equal(report.value, '2026-03');
    assert.equal(report.generatedAt, now);
  });

  test('a year takes every date that begins with it and a hyphen, and is labelled by the year', () => {
    const report = summarizeReport(data, 'year', '2026', now);
    assert.equal(report.rows.length, 11);
    assert.equal(report.label, '2026');
    assert.equal(report.serviceValue, 3100.61);
  });

  test('an empty month gives zeros and no rows', () => {
    const report = summarizeReport({ appointments: [] }, 'month', '1900-01', now);
    assert.deepEqual([report.rows.length, report.bookings, report.completed, report.earnings, report.deposits,
      report.serviceValue, report.label], [0, 0, 0, 0, 0, 0, 'January 1900']);
  });

  test('a value that is not a month or year from 1900 is refused', () => {
    const cases = [['month', '1899-12'], ['year', '1899'], ['month', '2026-13'], ['month', '2026-00'],
      ['month', '2026-3'], ['month', '2026'], ['year', '2026-03'], ['year', ''], ['year', '20266'],
      ['year', ' 2026'], ['week', '2026'], ['month', undefined]];
    for (const [period, value] of cases) {
      assert.throws(() => summarizeReport(data, period, value, now), { message: BAD_PERIOD }, `${period} ${value}`);
    }
  });

  test('amounts in British English with exactly two decimals, an unknown code written before them', () => {
    const reportMoney = script('reportMoney');
    assert.equal(reportMoney(1234.5, 'GBP'), '£1,234.50');
    assert.equal(reportMoney(0, 'EUR'), '€0.00');
    assert.equal(reportMoney(1500, 'LKR'), 'LKR\u00a01,500.00');
    assert.equal(reportMoney(12.345, 'JPY'), 'JP¥12.35');
    assert.equal(reportMoney(7, 'not a code'), 'not a code 7.00');
    assert.equal(reportMoney(7, ''), '7.00');
  });
});

describe('the PDF file', () => {
  const packageReportPdf = reportsPage()('packageReportPdf');
  const images = [new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), new Uint8Array([0xff, 0xd8, 0x00, 0x0a, 0xff, 0xd9])];
  const file = packageReportPdf(images, 1224, 1584);
  const text = ascii(file);

  test('two pages: header, objects 1 to 8 in order, each image stream holding its bytes', () => {
    assert.ok(text.startsWith('%PDF-1.4\n%Orvane report\n1 0 obj\n'));
    const expected = [
      '<< /Type /Catalog /Pages 2 0 R >>',
      '<< /Type /Pages /Count 2 /Kids [3 0 R 6 0 R] >>',
      '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /PageImage 4 0 R >> >> /Contents 5 0 R >>',
      `<< /Type /XObject /Subtype /Image /Width 1224 /Height 1584 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length 4 >>\nstream\n${ascii(images[0])}\nendstream`,
      '<< /Length 36 >>\nstream\nq 612 0 0 792 0 0 cm /PageImage Do Q\nendstream',
      '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /PageImage 7 0 R >> >> /Contents 8 0 R >>',
      `<< /Type /XObject /Subtype /Image /Width 1224 /Height 1584 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length 6 >>\nstream\n${ascii(images[1])}\nendstream`,
      '<< /Length 36 >>\nstream\nq 612 0 0 792 0 0 cm /PageImage Do Q\nendstream',
    ];
    const body = expected.map((content, index) => `${index + 1} 0 obj\n${content}\nendobj\n`).join('');
    assert.equal(text.slice(24, text.indexOf('xref\n')), body);
  });

  test('a cross-reference entry of 20 bytes per object, each pointing at its "N 0 obj"', () => {
    const table = text.indexOf('xref\n');
    const lines = text.slice(table, text.indexOf('trailer\n')).split('\n');
    assert.equal(lines[0], 'xref');
    assert.equal(lines[1], '0 9');
    const entries = text.slice(table + 'xref\n0 9\n'.length, text.indexOf('trailer\n'));
    assert.equal(entries.length, 9 * 20);
    assert.equal(entries.slice(0, 20), '0000000000 65535 f \n');
    for (let number = 1; number <= 8; number += 1) {
      const entry = entries.slice(number * 20, number * 20 + 20);
      assert.match(entry, /^\d{10} 00000 n \n$/);
      const offset = Number(entry.slice(0, 10));
      assert.equal(text.slice(offset, offset + `${number} 0 obj\n`.length), `${number} 0 obj\n`, `object ${number}`);
    }
  });

  test('the trailer: size 9, the root, and startxref at the table\'s own offset', () => {
    const table = text.indexOf('xref\n');
    assert.ok(text.endsWith(`trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n${table}\n%%EOF\n`));
    assert.equal(file.length, Buffer.byteLength(text, 'latin1'));
  });

  test('the page tree lists every page; no page gives an empty tree', () => {
    const three = ascii(packageReportPdf([images[0], images[0], images[0]], 10, 20));
    assert.match(three, /\/Count 3 \/Kids \[3 0 R 6 0 R 9 0 R\]/);
    assert.match(three, /\/Width 10 \/Height 20 /);
    assert.match(three, /trailer\n<< \/Size 12 /);
    const none = ascii(packageReportPdf([], 1224, 1584));
    assert.match(none, /<< \/Type \/Pages \/Count 0 \/Kids \[\] >>/);
    assert.match(none, /xref\n0 3\n/);
  });
});

describe('the PDF pages', () => {
  const now = new Date(2026, 2, 20, 12, 0);

  async function painted(data, period, value) {
    const { canvas, pages } = recordingCanvas();
    const script = reportsPage({ canvas });
    const pdf = await script('createReportPdf')(data, period, value, now);
    return { pdf, pages, canvas, texts: (index) => pages[index].texts.map((entry) => entry.text) };
  }

  const document = (appointments, business = 'Studio Lumen') => ({
    settings: { business, currency: 'EUR' },
    staff: [{ id: 's1', name: 'Asha Perera' }],
    appointments,
  });

  test('an empty month: the summary page and a details page saying there were no bookings', async () => {
    const { pdf, pages, texts, canvas } = await painted(document([]), 'month', '2026-03');
    assert.equal(pages.length, 2);
    assert.match(ascii(pdf), /\/Count 2 /);
    assert.deepEqual(pages.map((page) => [page.type, page.quality, page.size]),
      [['image/jpeg', 0.96, [1224, 1584]], ['image/jpeg', 0.96, [1224, 1584]]]);
    const first = texts(0);
    for (const line of ['Studio Lumen', 'March 2026', 'Monthly booking report', 'Booking summary',
      'Completed service earnings', '€0.00', 'Status breakdown', 'No-show', 'How to read these figures',
      'Prepared with Orvane Bookings', 'Page 1']) {
      assert.ok(first.includes(line), line);
    }
    assert.ok(first.includes('Generated 20 March 2026 at 12:00 on this device. Bookings dated within March 2026, using their current recorded status.'));
    assert.deepEqual(texts(1).slice(2), ['Appointment details', 'Amounts are in EUR. Cancelled and No-show records remain visible for reference.', 'No bookings were recorded in this period.', 'Prepared with Orvane Bookings',
      'Page 2']);
    assert.deepEqual([canvas.width, canvas.height], [0, 0], 'the canvas is released');
  });

  test('a long business name is cut to its first header line followed by "…"', async () => {
    const long = 'The Very Long Name of a Hair, Beauty and Wellness Studio by the Sea, Open Every Day of the Week';
    const { texts } = await painted(document([], long), 'year', '2026');
    const header = texts(0)[0];
    // 330 units at 3.6 per character: 91 characters, then back to the last space.
    assert.equal(header, 'The Very Long Name of a Hair, Beauty and Wellness Studio by the Sea, Open Every Day of the…');
    assert.equal(texts(1)[0], header);
    assert.equal(texts(0)[1], '2026');
  });

  test('a table row: date, time and client; service and employee; a word wider than its cell broken', async () => {
    const word = 'W'.repeat(40);
    const { texts, pages } = await painted(document([
      booking('a1', '2026-03-05', '10:00', 'Confirmed', { price: 25, deposit: 5, client: word, staff: 'gone' }),
      booking('a2', '2026-03-06', '10:00', 'Pending', { client: 'Amal', staff: '' }),
      booking('a3', '2026-03-07', '10:00', 'Completed', { client: 'Kasun' }),
    ]), 'month', '2026-03');
    assert.equal(pages.length, 2);
    const details = texts(1);
    const from = details.indexOf('Deposit') + 1;
    // 110 units of cell at 3.8 per character: 28 characters a line.
    assert.deepEqual(details.slice(from, from + 9),
      ['2026-03-05 10:00', 'W'.repeat(28), 'W'.repeat(12), 'Haircut', 'gone', 'Confirmed', '€25.00', '€5.00',
        '2026-03-06 10:00']);
    assert.ok(details.includes('Unassigned'));
    assert.ok(details.includes('Asha Perera'));
  });

  test('many bookings run over pages, each repeating the table header and numbered', async () => {
    const rows = Array.from({ length: 40 }, (_, index) =>
      booking(`a${index}`, '2026-03-10', '10:00', 'Confirmed', { client: `Client ${index}` }));
    const { pages, texts } = await painted(document(rows), 'month', '2026-03');
    // Rows of 44 units: 13 on the first details page, 14 on later ones.
    assert.equal(pages.length, 4);
    for (let index = 1; index < pages.length; index += 1) {
      assert.ok(texts(index).includes('Date and client'), `page ${index + 1} repeats the header`);
      assert.equal(texts(index).at(-1), `Page ${index + 1}`);
    }
    const listed = pages.flatMap((page) => page.texts.map((entry) => entry.text)).filter((text) => text.startsWith('Client '));
    assert.equal(listed.length, 40);
    assert.ok(pages.every((page) => page.texts.every((entry) => entry.y <= 768)));
  });

  test('a bad period fails with the figures\' text before anything is painted', async () => {
    const { canvas, pages } = recordingCanvas();
    const createReportPdf = reportsPage({ canvas })('createReportPdf');
    await assert.rejects(createReportPdf(document([]), 'year', '1899', now), { message: BAD_PERIOD });
    assert.equal(pages.length, 0);
  });

  test('without a drawing context it fails with its text', async () => {
    const canvas = { width: 0, height: 0, getContext: () => null };
    const createReportPdf = reportsPage({ canvas })('createReportPdf');
    await assert.rejects(createReportPdf(document([]), 'month', '2026-03', now),
      { message: 'PDF rendering is unavailable on this device.' });
    assert.deepEqual([canvas.width, canvas.height], [0, 0]);
  });
});
