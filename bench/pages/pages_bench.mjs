// The pages benchmark: the main page in Debian's chromium against
// orvane-headless, with the documents of the save benchmark (1,000, 5,000 and
// 19,000 appointments, the last close to the storage limit, and 10,000 and
// 18,000: see SIZES), built by orvane-bookings-bench so that both benchmarks
// measure the same documents.
//
// For each size it measures, in the page's own clock (performance.now()):
//   - sign-in: from submitting the sign-in form to the first workspace render
//     (the shell shown, the start-up screen gone, "Saved on this device");
//     while the page has no sign-in form, from the start of a page whose
//     owner is already signed in;
//   - navigation: from a click on each page of the sidebar to that page
//     painted (the task after the next animation frame, which runs once the
//     frame is on the screen);
//   - the workloads of bench/pages/workloads/ (one module per page or dialog,
//     see runWorkloads), on the signed-in page before the persists;
//   - persist: one `persist` round trip of a copy of `db` with one changed
//     appointment, beside the core's own save of the same document, and
//     split into the page's own work and the time inside the bridge call.
//
// The core's save is timed by `orvane-bookings-bench save` on the document the
// page saved (written out from `db` in this run), in the same build as the
// host: save_bookings through the dispatcher with the document already
// parsed, nothing else. Timing host.invoke from node instead would count the
// test transport and the host's JSON parsing as the core's, and so flatter the
// page; that figure is printed too, to show how much of the page's share is
// the test transport (HTTP, the host's parsing) rather than page work. The
// page reaches the host by fetch (see openMainPage).
//
// With ORVANE_ACCESS_CHECK set, the persist is also timed in the program's own
// engine (see timeInEngine), where the page reaches the core through WebKit's
// message handler as the program ships.
//
//   ORVANE_HEADLESS=... ORVANE_BOOKINGS_BENCH=... [ORVANE_ACCESS_CHECK=...] \
//     node bench/pages/pages_bench.mjs [rounds]
//
// scripts/bench-pages.sh builds both and runs it.

import { execFile } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { GUIDE_SEEN_SCRIPT, launchChromium, PAGE_OF_WINDOW } from '../../tests/pages/support/browser.mjs';
import { HOST_TIME_ZONE, startHost } from '../../tests/pages/support/host.mjs';
import { UNREACHABLE_PORTAL_ARGS } from '../../tests/pages/support/portal.mjs';
import { fetchHostObjectInstaller } from './fetch-transport.mjs';
import { median } from './median.mjs';

const run = promisify(execFile);

// The save benchmark's sizes, 10,000 (the size the appointment list's key to
// paint is held to) and 18,000: its 19,000 document is 9.88 MB as
// sent, but the store gives it back 0.4 MB larger (its own columns and
// defaults on every record), above the 10,000,000-byte limit of a save, so
// no change to it can be saved once it is loaded; 18,000 is the largest of
// this shape that still saves after a load.
const SIZES = [
  { appointments: 1_000, nearLimit: false, navigationGoalMs: 100 },
  { appointments: 5_000, nearLimit: false },
  { appointments: 10_000, nearLimit: false },
  { appointments: 18_000, nearLimit: false, navigationGoalMs: 500 },
  { appointments: 19_000, nearLimit: true, navigationGoalMs: 500 },
];

const OWNER = {
  email: 'owner@lotus-hair.example',
  password: 'lotus owner password',
  details: { ownerName: 'Nadia Perera', business: 'Lotus Hair & Beauty', category: 'Salon', phone: '0771234567' },
};

const READY_PATIENCE_MS = 120_000;
const FORM_PATIENCE_MS = 3_000;
const SAVED = 'Saved on this device';

function executable(variable) {
  const file = process.env[variable];
  if (!file) throw new Error(`${variable} must name the executable`);
  return file;
}

function todayIn(timeZone) {
  return new Intl.DateTimeFormat('en-CA', { timeZone, year: 'numeric', month: '2-digit', day: '2-digit' })
    .format(new Date());
}

async function invoke(host, cmd, args) {
  const answer = await host.invoke('main', cmd, args);
  if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
  return answer.value;
}

// The main page with the program's host object over a transport of its own:
// each call is one fetch from the page to the host's invoke route, as JSON
// text, much as the program's web view hands a call to the core as JSON. The
// browser suites' transport (a Playwright binding) carries a call through the
// test driver instead, at about 150 ms per megabyte of document on this
// machine, which would hide the page's own cost. The page's policy admits no
// such connection, so this context bypasses it; nothing else changes. The
// host compresses an answer for a client that accepts it (brotli at its
// slowest setting: 28 s for a 10 MB document), as the program's channel never
// does, so the context accepts none. The owner has seen the guided tour, whose
// layer would otherwise cover the workspace being timed.
async function openMainPage(browser, host) {
  const context = await browser.newContext({
    timezoneId: host.timeZone, bypassCSP: true, extraHTTPHeaders: { 'Accept-Encoding': 'identity' },
  });
  await context.addInitScript(await fetchHostObjectInstaller(host));
  await context.addInitScript(GUIDE_SEEN_SCRIPT);
  const page = await context.newPage();
  return { context, page, open: () => page.goto(new URL(PAGE_OF_WINDOW.main, host.url).href) };
}

// Resolves the page's clock when the workspace shows: the shell visible, the
// start-up screen gone, the session ready and the save indicator at rest.
function workspaceShown(page) {
  return page.waitForFunction((saved) => {
    const shell = document.querySelector('.shell');
    const startup = document.getElementById('startup-screen');
    return typeof workspaceReady !== 'undefined' && workspaceReady
      && shell && !shell.hidden && shell.checkVisibility()
      && (!startup || startup.hidden || !startup.checkVisibility())
      && document.getElementById('save-status')?.textContent === saved
      && performance.now();
  }, SAVED, { polling: 'raf', timeout: READY_PATIENCE_MS }).then((handle) => handle.jsonValue());
}

// Whether the page shows the sign-in form (the page has access screens):
// waits until the start-up screen has gone, then a little for the form.
async function signInFormShown(page) {
  const form = page.locator('#access-form input[name="password"]');
  await page.waitForFunction(() => document.querySelector('#access-form input[name="password"]')?.checkVisibility()
    || document.getElementById('startup-screen')?.hidden, null, { timeout: READY_PATIENCE_MS });
  try {
    await form.waitFor({ state: 'visible', timeout: FORM_PATIENCE_MS });
    return true;
  } catch {
    return false;
  }
}

// Milliseconds from the sign-in to the first workspace render, and how it
// was measured.
async function timeSignIn(host, page, open) {
  await invoke(host, 'auth_logout', {});
  await open();
  if (await signInFormShown(page)) {
    await page.fill('#access-form input[name="email"]', OWNER.email);
    await page.fill('#access-form input[name="password"]', OWNER.password);
    const started = await page.evaluate(() => {
      const form = document.getElementById('access-form');
      const at = performance.now();
      form.requestSubmit();
      return at;
    });
    return { ms: (await workspaceShown(page)) - started, how: 'sign-in form' };
  }
  await invoke(host, 'auth_login', { email: OWNER.email, password: OWNER.password });
  await page.reload();
  return { ms: await workspaceShown(page), how: 'page start, signed in' };
}

// The sidebar's pages; the page table when the sidebar has none yet.
function sidebarPages(page) {
  return page.evaluate(() => {
    const links = [...document.querySelectorAll('#nav [data-page]')].map((link) => link.dataset.page);
    return links.length ? { names: [...new Set(links)], clicked: true } : { names: [...pages], clicked: false };
  });
}

function timeNavigation(page, name) {
  return page.evaluate(async (target) => {
    const link = document.querySelector(`#nav [data-page="${CSS.escape(target)}"]`);
    const started = performance.now();
    if (link) link.click(); else navigate(target);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return performance.now() - started;
  }, name);
}

// Visits every sidebar page `rounds` times; answers each page's median.
async function timeNavigations(page, rounds) {
  const { names, clicked } = await sidebarPages(page);
  const times = new Map(names.map((name) => [name, []]));
  for (let round = 0; round < rounds; round += 1) {
    for (const name of names) times.get(name).push(await timeNavigation(page, name));
  }
  await timeNavigation(page, names[0]);
  return { clicked, medians: [...times].map(([name, values]) => ({ name, ms: median(values) })) };
}

// One persist of a copy of `db` with one changed appointment. The bridge's
// save is wrapped for the call, so that the time inside it (transport and
// core) is told apart from the page's own work around it. A refused persist
// answers the core's text, asked again through the bridge.
function timePersist(page, round) {
  return page.evaluate(async (n) => {
    const bridge = window.desktop;
    const save = bridge.save;
    const marks = {};
    bridge.save = (data) => {
      marks.sent = performance.now();
      return save(data).finally(() => { marks.answered = performance.now(); });
    };
    try {
      const next = structuredClone(db);
      next.appointments[n].notes = `Changed by the pages benchmark, round ${n}`;
      const started = performance.now();
      const ok = await persist(next);
      const ms = performance.now() - started;
      if (!ok) return { ok, refusal: await save(next).then(() => 'saved when sent again', String) };
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return { ok, ms, bridgeMs: marks.answered - marks.sent };
    } finally {
      bridge.save = save;
    }
  }, round);
}

// Medians of the round trips and of the time inside the bridge's save;
// the core's text when it refused the document.
async function timePersists(page, rounds) {
  const trips = [];
  const inBridge = [];
  for (let round = 0; round < rounds; round += 1) {
    const { ok, ms, bridgeMs, refusal } = await timePersist(page, round);
    if (!ok) return { refusal };
    trips.push(ms);
    inBridge.push(bridgeMs);
  }
  return { ms: median(trips), bridgeMs: median(inBridge) };
}

// The core's save of `file` alone, in a process of its own (see the head).
async function timeCoreSave(file, rounds) {
  const { stdout } = await run(executable('ORVANE_BOOKINGS_BENCH'), ['save', file, String(rounds)],
    { env: { ...process.env, TZ: HOST_TIME_ZONE }, maxBuffer: 1 << 20 });
  return JSON.parse(stdout.trim().split('\n').pop());
}

// The same persist in the program's own engine (WebKitGTK, the GTK layer
// and the core in one process, on a virtual display), by orvane-access-check
// after its walk through the access screens; answers null when
// ORVANE_ACCESS_CHECK is not set.
async function timeInEngine(folder, documentFile, rounds) {
  const check = process.env.ORVANE_ACCESS_CHECK;
  if (!check) return null;
  const output = path.join(folder, `engine-${path.basename(documentFile, '.json')}`);
  const script = new URL('../../tests/smoke/access_check.sh', import.meta.url).pathname;
  const { stdout } = await run('bash', [script, check, output, documentFile],
    { env: { ...process.env, TZ: HOST_TIME_ZONE }, maxBuffer: 1 << 24 });
  const line = stdout.split('\n').find((text) => text.startsWith("persist in the program's engine: "));
  if (!line) throw new Error(`orvane-access-check measured nothing:\n${stdout}`);
  const figures = JSON.parse(line.slice(line.indexOf('{')));
  const core = await timeCoreSave(path.join(output, 'engine-document.json'), rounds);
  return { persistMs: figures.persist_ms, bridgeMs: figures.bridge_ms, coreSaveMs: core.save_ms };
}

async function timeHostSave(host, document, rounds) {
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    document.appointments[round].notes = `Saved from node, round ${round}`;
    const started = performance.now();
    await invoke(host, 'save_bookings', { data: document });
    times.push(performance.now() - started);
  }
  return median(times);
}

// Each module of bench/pages/workloads/ exports `measure(page, { rounds,
// size })`, which times its page or dialog in the signed-in page and answers
// { lines, goals }: the lines to print and the goals as [text, met] pairs.
// A workload leaves the page as it found it and saves nothing.
async function runWorkloads(page, size, rounds) {
  const folder = new URL('./workloads/', import.meta.url);
  const files = (await readdir(folder).catch(() => [])).filter((file) => file.endsWith('.mjs')).sort();
  const results = [];
  for (const file of files) {
    const { measure } = await import(new URL(file, folder).href);
    results.push(await measure(page, { rounds, size }));
  }
  return results;
}

async function measureSize(browser, folder, size, rounds) {
  const file = path.join(folder, `document-${size.appointments}.json`);
  await run(executable('ORVANE_BOOKINGS_BENCH'),
    ['document', String(size.appointments), size.nearLimit ? '1' : '0', todayIn(HOST_TIME_ZONE), file],
    { env: { ...process.env, TZ: HOST_TIME_ZONE } });
  // The portal (and so the update check the page makes at load) is a closed local port.
  const host = await startHost({ args: UNREACHABLE_PORTAL_ARGS });
  const errors = [];
  let context;
  try {
    await invoke(host, 'auth_register', OWNER);
    await invoke(host, 'auth_login', { email: OWNER.email, password: OWNER.password });
    await invoke(host, 'save_bookings', { data: JSON.parse(await readFile(file, 'utf8')) });
    const main = await openMainPage(browser, host);
    context = main.context;
    const { page } = main;
    page.on('pageerror', (error) => errors.push(String(error.message ?? error)));
    const { ms: signInMs, how } = await timeSignIn(host, page, main.open);
    const navigation = await timeNavigations(page, rounds);
    const workloads = await runWorkloads(page, size, rounds);
    const persisted = await timePersists(page, rounds);
    const saved = path.join(folder, `saved-${size.appointments}.json`);
    await writeFile(saved, await page.evaluate(() => JSON.stringify(db)));
    if (persisted.refusal) {
      const bytes = (await stat(saved)).size;
      return { ...size, bytes, signInMs, how, navigation, workloads, persisted, errors };
    }
    const core = await timeCoreSave(saved, rounds);
    const viaHostMs = await timeHostSave(host, JSON.parse(await readFile(saved, 'utf8')), rounds);
    const engine = await timeInEngine(folder, file, rounds);
    return { ...size, bytes: core.bytes, signInMs, how, navigation, workloads, persisted, coreSaveMs: core.save_ms, viaHostMs, engine, errors };
  } finally {
    await context?.close().catch(() => {});
    await host.stop();
  }
}

const ms = (value) => `${value.toFixed(1)} ms`;
const verdict = (met) => (met ? 'met' : 'NOT MET');

function printPersist(result) {
  const { persisted, coreSaveMs } = result;
  if (persisted.refusal) {
    console.log(`  persist: the core refused the document the page loaded: ${persisted.refusal}`);
    return [['persist saves the loaded document with one change', false]];
  }
  const pageShare = persisted.ms - coreSaveMs;
  const pageWork = persisted.ms - persisted.bridgeMs;
  console.log(`  persist round trip ${ms(persisted.ms)}; core's save ${ms(coreSaveMs)}; page's share ${ms(pageShare)}:`);
  console.log(`    the page's own work around the bridge call ${ms(pageWork)}, the transport ${ms(persisted.bridgeMs - coreSaveMs)}`);
  console.log(`    (the page's JSON text, HTTP, the host's parsing and answer; the same save sent from node through the host: ${ms(result.viaHostMs)})`);
  console.log(`  the page's own work at most the core's save: ${verdict(pageWork <= coreSaveMs)} (not a goal, for reading the next)`);
  const goals = [[`page's share of persist (${ms(pageShare)}) at most the core's save (${ms(coreSaveMs)})`,
    pageShare <= coreSaveMs]];
  const { engine } = result;
  if (engine) {
    const engineShare = engine.persistMs - engine.coreSaveMs;
    console.log(`  in the program's engine: persist round trip ${ms(engine.persistMs)}; core's save ${ms(engine.coreSaveMs)}; page's share ${ms(engineShare)}`);
    console.log(`    the page's own work around the bridge call ${ms(engine.persistMs - engine.bridgeMs)}, the bridge's transport ${ms(engine.bridgeMs - engine.coreSaveMs)}`);
    goals.push([`in the program's engine, page's share of persist (${ms(engineShare)}) at most the core's save (${ms(engine.coreSaveMs)})`,
      engineShare <= engine.coreSaveMs]);
  }
  return goals;
}

function printSize(result) {
  const worst = result.navigation.medians.reduce((a, b) => (b.ms > a.ms ? b : a));
  console.log(`\n${result.appointments.toLocaleString('en-GB')} appointments, ${result.bytes.toLocaleString('en-GB')} bytes as the page saves it`);
  console.log(`  sign-in to the first workspace render (${result.how}): ${ms(result.signInMs)}`);
  console.log(`  navigation, click to page painted (${result.navigation.clicked ? 'sidebar clicks' : 'navigate(): no sidebar yet'}), median of each page:`);
  for (const { name, ms: value } of result.navigation.medians) console.log(`    ${name.padEnd(14)} ${ms(value)}`);
  const goals = [];
  if (result.navigationGoalMs !== undefined) {
    goals.push([`navigation within ${result.navigationGoalMs} ms (slowest: ${worst.name}, ${ms(worst.ms)})`,
      worst.ms <= result.navigationGoalMs]);
  }
  for (const { lines, goals: workloadGoals } of result.workloads) {
    for (const line of lines) console.log(`  ${line}`);
    goals.push(...workloadGoals);
  }
  goals.push(...printPersist(result));
  if (result.errors.length) console.log(`  page errors: ${result.errors.join(' | ')}`);
  goals.push(['no page error', result.errors.length === 0]);
  for (const [what, met] of goals) console.log(`  goal: ${what}: ${verdict(met)}`);
  return goals.every(([, met]) => met);
}

async function main() {
  const rounds = Number(process.argv[2] ?? 5);
  if (!Number.isInteger(rounds) || rounds < 1 || rounds > 50) {
    console.error('usage: node bench/pages/pages_bench.mjs [rounds, 1 to 50; default 5]');
    process.exit(2);
  }
  const folder = await mkdtemp(path.join(tmpdir(), 'orvane-pages-bench-'));
  const browser = await launchChromium();
  let met = true;
  try {
    console.log(`chromium ${browser.version()}, ${rounds} rounds, medians`);
    for (const size of SIZES) met = printSize(await measureSize(browser, folder, size, rounds)) && met;
  } finally {
    await browser.close();
    await rm(folder, { recursive: true, force: true });
  }
  console.log(`\nall goals: ${verdict(met)}`);
}

await main();
