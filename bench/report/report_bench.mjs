// The report export benchmark: yearly reports made by the Reports page in
// Debian's chromium (headless, through Playwright) and saved through
// orvane-headless's scripted save dialog, as the owner saves them. The first
// year holds 10,000 bookings, about 700 pages, which is past the 50,000,000
// bytes a report may have: the page refuses it, and the bench times how soon.
// The second holds 2,000 bookings, a report near the limit that is saved.
//
// For each it measures, in the page's own clock:
//   - building the pages: createReportPdf's time less the packing's (every
//     page painted on the canvas and encoded as a JPEG image); for a refused
//     report, the time until the refusal;
//   - packing the PDF: packageReportPdf over the same page images, which
//     the bench reads back out of the finished file;
//   - bytes per page of the file;
// and, while the Download button's export runs:
//   - the page's memory: the JavaScript heap and the array buffers behind
//     it (CDP Runtime.getHeapUsage: usedSize + backingStorageSize), sampled
//     every 20 ms, the peak above the amount before the click, split at the
//     moment the page calls the bridge into the making of the PDF and the
//     bridge call (the bytes as an array of numbers, then as the call's JSON
//     text);
//   - the core's memory: the host's peak resident set (VmHWM of
//     /proc/<pid>/status, reset through clear_refs just before) less its
//     resident set before the click.
//
// Goals: while the PDF is made the page holds at most the pages' JPEG bytes,
// the packed file and one page image (a 1,224 by 1,584 canvas, 4 bytes a
// pixel); the core's peak stays within 2x the PDF's size.
//
//   ORVANE_HEADLESS=... node bench/report/report_bench.mjs [rounds]
//
// scripts/bench-report.sh builds the host and runs it.

import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { GUIDE_SEEN_SCRIPT, launchChromium, PAGE_OF_WINDOW } from '../../tests/pages/support/browser.mjs';
import { BookingDocument } from '../../tests/pages/support/documents.mjs';
import { startHost } from '../../tests/pages/support/host.mjs';
import { fetchHostObjectInstaller } from '../pages/fetch-transport.mjs';
import { median } from '../pages/median.mjs';

const YEARS = [{ year: '2025', bookings: 10_000 }, { year: '2024', bookings: 2_000 }];
const EMPLOYEES = 12;
const SERVICES = 20;
const CLIENTS = 1_600;
const SAMPLE_MS = 20;
const SETTLE_MS = 500;
const PAGE_IMAGE_BYTES = 1224 * 1584 * 4;
const PATIENCE_MS = 600_000;

const OWNER = {
  email: 'owner@lotus-hair.example',
  password: 'lotus owner password',
  details: { ownerName: 'Nadia Perera', business: 'Lotus Hair & Beauty', category: 'Salon', phone: '0771234567' },
};

// Each year's bookings spread over its days, a few a day for each employee
// (45-minute visits on the hour, so none overlaps). Statuses and deposits
// vary as a busy salon's do.
function bookingDocument() {
  const builder = new BookingDocument({ today: '2024-01-01', business: OWNER.details.business, currency: 'LKR' });
  for (let index = 0; index < EMPLOYEES; index += 1) builder.employee({ name: `Employee ${index + 1} Perera` });
  for (let index = 0; index < SERVICES; index += 1) {
    builder.service({ name: `Service ${index + 1} treatment`, duration: 45, price: 1500 + index * 250 });
  }
  for (let index = 0; index < CLIENTS; index += 1) {
    builder.client({ name: `Client ${index + 1} Jayawardena`, phone: `077${String(index).padStart(7, '0')}` });
  }
  const statuses = ['Completed', 'Completed', 'Completed', 'Confirmed', 'Pending', 'Cancelled', 'No-show'];
  for (const { year, bookings } of YEARS) {
    const firstDay = Math.round((Date.UTC(Number(year), 0, 1) - Date.UTC(2024, 0, 1)) / 86_400_000);
    const perDay = Math.ceil(bookings / 365);
    for (let index = 0; index < bookings; index += 1) {
      const slot = index % perDay;
      builder.appointment({
        client: `Client ${(index % CLIENTS) + 1} Jayawardena`,
        service: `Service ${(index % SERVICES) + 1} treatment`,
        employee: `Employee ${(slot % EMPLOYEES) + 1} Perera`,
        inDays: firstDay + Math.floor(index / perDay),
        time: `${String(9 + Math.floor(slot / EMPLOYEES)).padStart(2, '0')}:00`,
        status: statuses[index % statuses.length],
        deposit: index % 4 === 0 ? 500 : 0,
      });
    }
  }
  return builder.build();
}

async function invoke(host, cmd, args) {
  const answer = await host.invoke('main', cmd, args);
  if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
  return answer.value;
}

// The main page reaching the host by fetch (Playwright's binding would add
// its own copying to the bridge call), with the guided tour already seen.
async function openReports(browser, host) {
  const context = await browser.newContext({ timezoneId: host.timeZone, bypassCSP: true });
  await context.addInitScript(await fetchHostObjectInstaller(host));
  await context.addInitScript(GUIDE_SEEN_SCRIPT);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(new URL(PAGE_OF_WINDOW.main, host.url).href);
  await page.waitForFunction(() => typeof workspaceReady !== 'undefined' && workspaceReady, null, { timeout: PATIENCE_MS });
  return { context, page, errors };
}

function showYear(page, year) {
  return page.evaluate((value) => {
    reportPeriod = 'year';
    reportYear = value;
    navigate('Reports');
  }, year);
}

// createReportPdf, then packageReportPdf again over the file's own page
// images (found by their stream headers), in the page's clock.
function timeMaking(page, year) {
  return page.evaluate(async (value) => {
    const started = performance.now();
    let pdf;
    try {
      pdf = await createReportPdf(db, 'year', value, new Date());
    } catch (error) {
      return { refused: error.message, build: performance.now() - started };
    }
    const made = performance.now() - started;
    const text = new TextDecoder('latin1').decode(pdf);
    const images = [];
    for (const match of text.matchAll(/\/DCTDecode \/Length (\d+) >>\nstream\n/g)) {
      const from = match.index + match[0].length;
      images.push(pdf.subarray(from, from + Number(match[1])));
    }
    const packStarted = performance.now();
    const again = packageReportPdf(images, 1224, 1584);
    const pack = performance.now() - packStarted;
    if (again.length !== pdf.length) throw new Error('the packed file differs from the report');
    return { build: made - pack, pack, bytes: pdf.length, pages: images.length };
  }, year);
}

// The page count a saved file's page tree gives, or 0 without a file.
async function savedPageCount(file) {
  const text = await readFile(file, 'latin1').catch(() => '');
  return Number(/\/Type \/Pages \/Count (\d+) /.exec(text)?.[1] ?? 0);
}

async function residentSet(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(status)[1]) * 1024;
  return { rss: kib('VmRSS'), peak: kib('VmHWM') };
}

// Samples the page's heap and array buffers until stopped, each sample with
// the wall-clock time at which it was answered.
function pageMemorySampler(cdp) {
  const samples = [];
  let running = true;
  const loop = (async () => {
    while (running) {
      const { usedSize, backingStorageSize = 0 } = await cdp.send('Runtime.getHeapUsage');
      samples.push({ at: Date.now(), bytes: usedSize + backingStorageSize });
      await new Promise((resolve) => setTimeout(resolve, SAMPLE_MS));
    }
  })();
  return { async stop() { running = false; await loop; return samples; } };
}

// The highest samples before and after the moment the page called the bridge.
function peaksAround(samples, bridgeCalledAt) {
  const peak = (list) => Math.max(0, ...list.map((sample) => sample.bytes));
  return {
    making: peak(samples.filter((sample) => !bridgeCalledAt || sample.at < bridgeCalledAt)),
    bridge: peak(samples.filter((sample) => bridgeCalledAt && sample.at >= bridgeCalledAt)),
  };
}

async function timeExport(page, cdp, host, file) {
  await page.evaluate(() => {
    clearAppAlerts();
    window.reportBridgeCalledAt = 0;
    if (window.desktop.exportReport.timed) return;
    const send = window.desktop.exportReport;
    window.desktop.exportReport = (...call) => { window.reportBridgeCalledAt = Date.now(); return send(...call); };
    window.desktop.exportReport.timed = true;
  });
  await host.setDialogs({ save: file });
  // Array buffers are released a moment after the collection that frees
  // them, so the earlier rounds' are let go before the amount is read.
  for (let collection = 0; collection < 2; collection += 1) {
    await cdp.send('HeapProfiler.collectGarbage');
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  }
  const { usedSize, backingStorageSize = 0 } = await cdp.send('Runtime.getHeapUsage');
  const pageBefore = usedSize + backingStorageSize;
  await writeFile(`/proc/${host.child.pid}/clear_refs`, '5');
  const coreBefore = (await residentSet(host.child.pid)).rss;
  const sampler = pageMemorySampler(cdp);
  await page.click('[data-export-report]');
  const shown = await page.waitForFunction(() => !reportExporting
    && document.querySelector('#toast .app-alert-message')?.textContent,
  null, { timeout: PATIENCE_MS });
  const alert = await shown.jsonValue();
  const peaks = peaksAround(await sampler.stop(), await page.evaluate(() => window.reportBridgeCalledAt));
  await page.evaluate(() => clearAppAlerts());
  const corePeak = (await residentSet(host.child.pid)).peak;
  return {
    alert,
    fileBytes: (await stat(file).catch(() => ({ size: 0 }))).size,
    filePages: await savedPageCount(file),
    pageMaking: peaks.making - pageBefore,
    pageBridge: peaks.bridge - pageBefore,
    core: corePeak - coreBefore,
  };
}

const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const verdict = (met) => (met ? 'met' : 'NOT MET');

async function measureYear(page, cdp, host, folder, { year, bookings }, rounds) {
  await showYear(page, year);
  const made = [];
  const exports = [];
  for (let round = 0; round < rounds; round += 1) {
    exports.push(await timeExport(page, cdp, host, path.join(folder, `report-${year}-${round}.pdf`)));
    made.push(await timeMaking(page, year));
  }
  const build = median(made.map((m) => m.build));
  console.log(`\na yearly report of ${bookings.toLocaleString('en-GB')} bookings (${year}):`);
  const pageMaking = median(exports.map((e) => e.pageMaking));
  const { refused, bytes, pages } = made[0];
  if (refused) {
    console.log(`  refused after ${build.toFixed(0)} ms: ${refused}`);
    console.log(`  export: ${exports[0].alert}; page memory above before: ${megabytes(pageMaking)}`);
    return [['the report refused before anything is saved', exports.every((e) => e.alert === refused && e.fileBytes === 0)],
      ['the page holds at most the limit and one page image', pageMaking <= 50_000_000 + PAGE_IMAGE_BYTES]];
  }
  console.log(`  pages: ${pages}; file: ${bytes.toLocaleString('en-GB')} bytes (${Math.round(bytes / pages).toLocaleString('en-GB')} bytes a page)`);
  console.log(`  building the pages: ${build.toFixed(0)} ms (${(build / pages).toFixed(0)} ms a page); packing the PDF: ${median(made.map((m) => m.pack)).toFixed(1)} ms`);
  console.log(`  export: ${exports.map((e) => e.alert).join(' | ')}`);
  const pageBridge = median(exports.map((e) => e.pageBridge));
  const core = median(exports.map((e) => e.core));
  const pageBound = 2 * bytes + PAGE_IMAGE_BYTES;
  console.log(`  page memory above before: ${megabytes(pageMaking)} while making the PDF (bound ${megabytes(pageBound)}: the JPEG pages, the file, one page image), ${megabytes(pageBridge)} during the bridge call`);
  console.log(`  core memory above before: ${megabytes(core)} (${(core / bytes).toFixed(2)}x the PDF)`);
  // Each export is made again (its "Generated" time differs), so its size
  // differs a little from the timed one; its page count does not.
  return [['the report saved whole', exports.every((e) => e.filePages === pages)],
    ['the page holds at most the JPEG pages, the file and one page image while making it', pageMaking <= pageBound],
    ['the core\'s peak within 2x the PDF', core <= 2 * bytes]];
}

async function main() {
  const rounds = Number(process.argv[2] ?? 3);
  if (!Number.isInteger(rounds) || rounds < 1 || rounds > 20) {
    console.error('usage: node bench/report/report_bench.mjs [rounds, 1 to 20; default 3]');
    process.exit(2);
  }
  const folder = await mkdtemp(path.join(tmpdir(), 'orvane-report-bench-'));
  const browser = await launchChromium();
  const host = await startHost();
  try {
    await invoke(host, 'auth_register', OWNER);
    await invoke(host, 'auth_login', { email: OWNER.email, password: OWNER.password });
    // Bookings dated before the core's today are stored only when they were
    // saved earlier, so the document goes in while the host's clock reads 2024.
    await host.setClock({ now: '2024-01-01T08:00:00' });
    await invoke(host, 'save_bookings', { data: bookingDocument() });
    const { context, page, errors } = await openReports(browser, host);
    const cdp = await context.newCDPSession(page);
    console.log(`chromium ${browser.version()}; ${rounds} rounds, medians`);
    const goals = [];
    for (const year of YEARS) goals.push(...await measureYear(page, cdp, host, folder, year, rounds));
    if (errors.length) console.log(`  page errors: ${errors.join(' | ')}`);
    goals.push(['no page error', errors.length === 0]);
    for (const [what, met] of goals) console.log(`  goal: ${what}: ${verdict(met)}`);
    await context.close();
  } finally {
    await browser.close();
    await host.stop();
    await rm(folder, { recursive: true, force: true });
  }
}

await main();
