// The report export benchmark: reports made by the Reports page and saved
// as the owner saves them (the Download button), in Debian's chromium
// (headless, through Playwright) against orvane-headless, whose scripted save
// dialog answers at once, and in the program's own engine (WebKitGTK, the GTK
// layer and the core in one process, on a virtual display; see
// engine_report.cpp), whose save dialog the bench answers at once too. The
// document holds 10,000 bookings in 2025 and 2,000 in 2024. A yearly report of
// 2025, about 700 pages, is past the 50,000,000 bytes a report may have: the
// page refuses it, and the bench times how soon. The yearly report of 2024
// (near the limit) and the March of 2025 are saved.
//
// For each saved report, in the page's own clock:
//   - drawing: createReportPdf's time less the packing's (every page painted
//     on the canvas and encoded as a JPEG image); for a refused report, the
//     time until the refusal;
//   - packing the PDF: packageReportPdf over the same page images, which the
//     bench reads back out of the finished file;
//   - the hand-over: the bridge call, from the page's call of export_report
//     to its answer (the file written and flushed in the core), and beside it
//     the same number of bytes written and flushed by node in the same
//     folder, which is the file's part of it;
// and memory:
//   - the page's while the hand-over runs, above what it held as the call
//     began (the file already made). In chromium: the JavaScript heap and the
//     array buffers behind it (CDP Runtime.getHeapUsage: usedSize +
//     backingStorageSize), sampled every 20 ms; the bench also prints the
//     peak above the amount before the click, split at the bridge call, as
//     before. In the program's engine: the web process's resident set at its
//     peak (VmHWM after a reset through clear_refs);
//   - the core's: the host's (or the program's) resident set at its peak
//     above what it held before (VmHWM after a reset through clear_refs).
//
// Goals: the hand-over within 2 seconds (for a file of 43 MB); the page's
// memory during it at most twice the file (the file and what the hand-over
// adds); the core's peak within twice the file; and while the PDF is made,
// the page holds at most the pages' JPEG bytes, the packed file and one page
// image (a 1,224 by 1,584 canvas, 4 bytes a pixel).
//
//   ORVANE_HEADLESS=... [ORVANE_REPORT_ENGINE_BENCH=...] node bench/report/report_bench.mjs [rounds]
//
// scripts/bench-report.sh builds both programs and runs it; without
// ORVANE_REPORT_ENGINE_BENCH only chromium is measured.

import { execFile } from 'node:child_process';
import { mkdtemp, open, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { GUIDE_SEEN_SCRIPT, launchChromium, PAGE_OF_WINDOW } from '../../tests/pages/support/browser.mjs';
import { BookingDocument } from '../../tests/pages/support/documents.mjs';
import {
  HOST_TIME_ZONE, hostEnvironment, makeHostFolders, startHost,
} from '../../tests/pages/support/host.mjs';
import { fetchHostObjectInstaller } from '../pages/fetch-transport.mjs';
import { median } from '../pages/median.mjs';

const MAKE_REPORT_FILE = new URL('./make-report.js', import.meta.url).pathname;
const MAKE_REPORT = await readFile(MAKE_REPORT_FILE, 'utf8');

const YEARS = [{ year: '2025', bookings: 10_000 }, { year: '2024', bookings: 2_000 }];
// What is exported: the refused year, the year near the limit, and a month of
// the busy year.
const REPORTS = [
  { period: 'year', value: '2025', what: 'a yearly report of 10,000 bookings' },
  { period: 'year', value: '2024', what: 'a yearly report of 2,000 bookings' },
  { period: 'month', value: '2025-03', what: 'a monthly report of the 10,000-booking year' },
];
const HANDOVER_GOAL_MS = 2000;
const SAVED_TEXT = 'PDF report saved successfully.';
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

function showReport(page, { period, value }) {
  return page.evaluate(([chosen, shown]) => {
    reportPeriod = chosen;
    if (chosen === 'year') reportYear = shown;
    else reportMonth = shown;
    navigate('Reports');
  }, [period, value]);
}

// The drawing and the packing of the report, timed apart (make-report.js).
function timeMaking(page, { period, value }) {
  return page.evaluate(`(${MAKE_REPORT})(${JSON.stringify(period)}, ${JSON.stringify(value)})`);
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

async function heapAndBuffers(cdp) {
  const { usedSize, backingStorageSize = 0 } = await cdp.send('Runtime.getHeapUsage');
  return usedSize + backingStorageSize;
}

async function timeExport(page, cdp, host, file) {
  // The page's call waits until the bench has read what the page holds as it
  // calls (the PDF made), and is then timed: the samples while the page is
  // busy come late, so none of them tells that moment.
  await page.evaluate(() => {
    clearAppAlerts();
    window.reportBridge = {};
    if (window.desktop.exportReport.timed) return;
    const send = window.desktop.exportReport;
    window.desktop.exportReport = async (...call) => {
      await new Promise((resolve) => { window.reportBridge.go = resolve; });
      window.reportBridge.calledAt = Date.now();
      const started = performance.now();
      return send(...call).finally(() => { window.reportBridge.ms = performance.now() - started; });
    };
    window.desktop.exportReport.timed = true;
  });
  await host.setDialogs({ save: file });
  // Array buffers are released a moment after the collection that frees
  // them, so the earlier rounds' are let go before the amount is read.
  for (let collection = 0; collection < 2; collection += 1) {
    await cdp.send('HeapProfiler.collectGarbage');
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  }
  const pageBefore = await heapAndBuffers(cdp);
  await writeFile(`/proc/${host.child.pid}/clear_refs`, '5');
  const coreBefore = (await residentSet(host.child.pid)).rss;
  const sampler = pageMemorySampler(cdp);
  await page.click('[data-export-report]');
  let pageAtCall = 0;
  await page.waitForFunction(() => !isWorking('report export') || window.reportBridge.go, null, { timeout: PATIENCE_MS });
  if (await page.evaluate(() => Boolean(window.reportBridge.go))) {
    pageAtCall = await heapAndBuffers(cdp);
    await page.evaluate(() => window.reportBridge.go());
  }
  const shown = await page.waitForFunction(() => !isWorking('report export')
    && document.querySelector('#toast .app-alert-message')?.textContent,
  null, { timeout: PATIENCE_MS });
  const alert = await shown.jsonValue();
  const bridge = await page.evaluate(() => window.reportBridge);
  const peaks = peaksAround(await sampler.stop(), bridge.calledAt);
  await page.evaluate(() => clearAppAlerts());
  const corePeak = (await residentSet(host.child.pid)).peak;
  return {
    alert,
    fileBytes: (await stat(file).catch(() => ({ size: 0 }))).size,
    filePages: await savedPageCount(file),
    pageMaking: peaks.making - pageBefore,
    pageBridge: peaks.bridge - pageBefore,
    pageHandOver: Math.max(0, peaks.bridge - pageAtCall),
    handOverMs: bridge.ms,
    core: corePeak - coreBefore,
  };
}

const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const verdict = (met) => (met ? 'met' : 'NOT MET');

// The goals of one saved report in one engine, from the medians of its rounds.
function handOverGoals(engine, { bytes, handOverMs, page, core }) {
  return [
    [`${engine}: the hand-over within ${HANDOVER_GOAL_MS / 1000} s`, handOverMs <= HANDOVER_GOAL_MS],
    [`${engine}: the page's memory during the hand-over (the file and what it adds) at most twice the file`,
      bytes + page <= 2 * bytes],
    [`${engine}: the core's peak within twice the file`, core <= 2 * bytes],
  ];
}

// A file of `bytes` bytes written and flushed in `folder`, as the export
// writes the file it is handed: the part of the hand-over that is not the
// bridge's.
async function timeWrites(folder, bytes, rounds) {
  const file = path.join(folder, 'written.bin');
  const data = Buffer.alloc(bytes, 7);
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    const started = performance.now();
    const handle = await open(file, 'w', 0o600);
    await handle.write(data);
    await handle.sync();
    await handle.close();
    times.push(performance.now() - started);
    await rm(file);
  }
  return median(times);
}

function printHandOver({ bytes, handOverMs, writeMs, page, core }) {
  console.log(`  hand-over: ${handOverMs.toFixed(0)} ms, of which writing and flushing such a file takes ${writeMs.toFixed(0)} ms alone`);
  console.log('  memory above what each held as it began: '
    + `page ${megabytes(page)} (with the file ${((bytes + page) / bytes).toFixed(2)}x the file), `
    + `core ${megabytes(core)} (${(core / bytes).toFixed(2)}x the file)`);
}

async function measureReport(page, cdp, host, folder, report, rounds) {
  await showReport(page, report);
  const made = [];
  const exports = [];
  for (let round = 0; round < rounds; round += 1) {
    exports.push(await timeExport(page, cdp, host, path.join(folder, `report-${report.value}-${round}.pdf`)));
    made.push(await timeMaking(page, report));
  }
  const build = median(made.map((m) => m.build));
  console.log(`\n${report.what} (${report.value}), in chromium:`);
  const pageMaking = median(exports.map((e) => e.pageMaking));
  const { refused, bytes, pages } = made[0];
  if (refused) {
    console.log(`  refused after ${build.toFixed(0)} ms: ${refused}`);
    console.log(`  export: ${exports[0].alert}; page memory above before: ${megabytes(pageMaking)}`);
    return [['the report refused before anything is saved', exports.every((e) => e.alert === refused && e.fileBytes === 0)],
      ['the page holds at most the limit and one page image', pageMaking <= 50_000_000 + PAGE_IMAGE_BYTES]];
  }
  console.log(`  pages: ${pages}; file: ${bytes.toLocaleString('en-GB')} bytes (${Math.round(bytes / pages).toLocaleString('en-GB')} bytes a page)`);
  console.log(`  drawing the pages: ${build.toFixed(0)} ms (${(build / pages).toFixed(0)} ms a page); packing the PDF: ${median(made.map((m) => m.pack)).toFixed(1)} ms`);
  console.log(`  export: ${exports.map((e) => e.alert).join(' | ')}`);
  const figures = {
    bytes,
    handOverMs: median(exports.map((e) => e.handOverMs)),
    writeMs: await timeWrites(folder, bytes, rounds),
    page: median(exports.map((e) => e.pageHandOver)),
    core: median(exports.map((e) => e.core)),
  };
  printHandOver(figures);
  const pageBound = 2 * bytes + PAGE_IMAGE_BYTES;
  console.log(`  page memory above before the click: ${megabytes(pageMaking)} while making the PDF (bound ${megabytes(pageBound)}: the JPEG pages, the file, one page image), ${megabytes(median(exports.map((e) => e.pageBridge)))} during the bridge call`);
  // Each export is made again (its "Generated" time differs), so its size
  // differs a little from the timed one; its page count does not.
  return [['the report saved whole', exports.every((e) => e.filePages === pages)],
    ['the page holds at most the JPEG pages, the file and one page image while making it', pageMaking <= pageBound],
    ...handOverGoals('chromium', figures)];
}

// The saved reports in the program's own engine; nothing without
// ORVANE_REPORT_ENGINE_BENCH.
async function measureInEngine(folder, documentFile, rounds) {
  const bench = process.env.ORVANE_REPORT_ENGINE_BENCH;
  if (!bench) return [];
  const home = await makeHostFolders('orvane-report-engine-');
  const display = new URL('../../tests/smoke/with_display.sh', import.meta.url).pathname;
  const saved = REPORTS.slice(1);
  try {
    const { stdout } = await promisify(execFile)('bash', [display, bench, documentFile, folder, MAKE_REPORT_FILE, String(rounds),
      ...saved.map(({ period, value }) => `${period}:${value}`)],
    { env: { ...hostEnvironment(home, HOST_TIME_ZONE), NO_AT_BRIDGE: '1' }, maxBuffer: 1 << 24, timeout: PATIENCE_MS * 4 });
    const lines = stdout.split('\n').filter((line) => line.startsWith('engine report: '))
      .map((line) => JSON.parse(line.slice('engine report: '.length)));
    const goals = [];
    for (const report of saved) {
      const rows = lines.filter((line) => line.report === `${report.period} ${report.value}`);
      if (rows.length === 0) throw new Error(`the engine measured nothing for ${report.value}:\n${stdout}`);
      const at = (key) => median(rows.map((row) => row[key]));
      const { bytes, pages } = rows[0];
      console.log(`\n${report.what} (${report.value}), in the program's engine:`);
      console.log(`  pages: ${pages}; file: ${bytes.toLocaleString('en-GB')} bytes; drawing the pages: ${at('build').toFixed(0)} ms; packing: ${at('pack').toFixed(1)} ms`);
      console.log(`  export: ${rows.map((row) => row.alert).join(' | ')}`);
      const figures = {
        bytes,
        handOverMs: at('handover_ms'),
        writeMs: await timeWrites(folder, bytes, rounds),
        page: Math.max(0, at('page_above_call')),
        core: at('core_above'),
      };
      printHandOver(figures);
      console.log(`  the web process's peak during the hand-over above its resident set before the click: ${megabytes(Math.max(0, at('page_above_click')))}`);
      goals.push([`the program's engine saved the ${report.value} report`,
        rows.every((row) => row.alert === SAVED_TEXT && row.file_bytes > 0)],
      ...handOverGoals('the program\'s engine', figures));
    }
    return goals;
  } finally {
    await rm(home.root, { recursive: true, force: true });
  }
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
    for (const report of REPORTS) goals.push(...await measureReport(page, cdp, host, folder, report, rounds));
    if (errors.length) console.log(`  page errors: ${errors.join(' | ')}`);
    goals.push(['no page error', errors.length === 0]);
    const documentFile = path.join(folder, 'document.json');
    await writeFile(documentFile, JSON.stringify(bookingDocument()));
    goals.push(...await measureInEngine(folder, documentFile, rounds));
    for (const [what, met] of goals) console.log(`  goal: ${what}: ${verdict(met)}`);
    await context.close();
  } finally {
    await browser.close();
    await host.stop();
    await rm(folder, { recursive: true, force: true });
  }
}

await main();
