// The pages benchmark: the main page in Debian's chromium against
// orvane-headless, with the documents of the save benchmark (1,000, 5,000 and
// 19,000 appointments, the last close to the storage limit), built by
// orvane-bookings-bench so that both benchmarks measure the same documents.
//
// For each size it measures, in the page's own clock (performance.now()):
//   - sign-in: from submitting the sign-in form to the first workspace render
//     (the shell shown, the start-up screen gone, "Saved on this device");
//     while the page has no sign-in form, from the start of a page whose
//     owner is already signed in;
//   - navigation: from a click on each page of the sidebar to that page
//     painted (the task after the next animation frame, which runs once the
//     frame is on the screen);
//   - persist: one `persist` round trip of a copy of `db` with one changed
//     appointment, beside the core's own save of the same document.
//
// The core's save is timed by `orvane-bookings-bench save` on the document the
// page saved (written out from `db` in this run), in the same build as the
// host: save_bookings through the dispatcher with the document already
// parsed, nothing else. Timing host.invoke from node instead would count the
// test transport and the host's JSON parsing as the core's, and so flatter the
// page; that figure is printed too ("via the host"), to show how much of the
// page's share is the test transport (chromium binding, HTTP, parsing) rather
// than page work.
//
//   ORVANE_HEADLESS=... ORVANE_BOOKINGS_BENCH=... node bench/pages/pages_bench.mjs [rounds]
//
// scripts/bench-pages.sh builds both and runs it.

import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { launchChromium, openDesktop } from '../../tests/pages/support/browser.mjs';
import { HOST_TIME_ZONE, startHost } from '../../tests/pages/support/host.mjs';

const run = promisify(execFile);

const SIZES = [
  { appointments: 1_000, nearLimit: false, navigationGoalMs: 100 },
  { appointments: 5_000, nearLimit: false },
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

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function invoke(host, cmd, args) {
  const answer = await host.invoke('main', cmd, args);
  if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
  return answer.value;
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
async function timeSignIn(host, desktop) {
  await invoke(host, 'auth_logout', {});
  const page = await desktop.openWindow('main');
  if (await signInFormShown(page)) {
    await page.fill('#access-form input[name="email"]', OWNER.email);
    await page.fill('#access-form input[name="password"]', OWNER.password);
    const started = await page.evaluate(() => {
      const form = document.getElementById('access-form');
      const at = performance.now();
      form.requestSubmit();
      return at;
    });
    return { page, ms: (await workspaceShown(page)) - started, how: 'sign-in form' };
  }
  await invoke(host, 'auth_login', { email: OWNER.email, password: OWNER.password });
  await page.reload();
  return { page, ms: await workspaceShown(page), how: 'page start, signed in' };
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

function timePersist(page, round) {
  return page.evaluate(async (n) => {
    const next = structuredClone(db);
    next.appointments[n].notes = `Changed by the pages benchmark, round ${n}`;
    const started = performance.now();
    const ok = await persist(next);
    const ms = performance.now() - started;
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return { ok, ms };
  }, round);
}

async function timePersists(page, rounds) {
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    const { ok, ms } = await timePersist(page, round);
    if (!ok) throw new Error(`persist refused the document in round ${round}: ${await saveStatus(page)}`);
    times.push(ms);
  }
  return median(times);
}

function saveStatus(page) {
  return page.evaluate(() => document.getElementById('save-status')?.textContent);
}

// The core's save of `file` alone, in a process of its own (see the head).
async function timeCoreSave(file, rounds) {
  const { stdout } = await run(executable('ORVANE_BOOKINGS_BENCH'), ['save', file, String(rounds)],
    { env: { ...process.env, TZ: HOST_TIME_ZONE }, maxBuffer: 1 << 20 });
  return JSON.parse(stdout.trim().split('\n').pop());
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

async function measureSize(browser, folder, size, rounds) {
  const file = path.join(folder, `document-${size.appointments}.json`);
  await run(executable('ORVANE_BOOKINGS_BENCH'),
    ['document', String(size.appointments), size.nearLimit ? '1' : '0', todayIn(HOST_TIME_ZONE), file],
    { env: { ...process.env, TZ: HOST_TIME_ZONE } });
  const host = await startHost();
  const errors = [];
  let desktop;
  try {
    await invoke(host, 'auth_register', OWNER);
    await invoke(host, 'auth_login', { email: OWNER.email, password: OWNER.password });
    await invoke(host, 'save_bookings', { data: JSON.parse(await readFile(file, 'utf8')) });
    desktop = await openDesktop(browser, host);
    const { page, ms: signInMs, how } = await timeSignIn(host, desktop);
    page.on('pageerror', (error) => errors.push(String(error.message ?? error)));
    const navigation = await timeNavigations(page, rounds);
    const persistMs = await timePersists(page, rounds);
    const saved = path.join(folder, `saved-${size.appointments}.json`);
    await writeFile(saved, await page.evaluate(() => JSON.stringify(db)));
    const core = await timeCoreSave(saved, rounds);
    const viaHostMs = await timeHostSave(host, JSON.parse(await readFile(saved, 'utf8')), rounds);
    return { ...size, bytes: core.bytes, signInMs, how, navigation, persistMs, coreSaveMs: core.save_ms, viaHostMs, errors };
  } finally {
    await desktop?.close().catch(() => {});
    await host.stop();
  }
}

const ms = (value) => `${value.toFixed(1)} ms`;
const verdict = (met) => (met ? 'met' : 'NOT MET');

function printSize(result) {
  const worst = result.navigation.medians.reduce((a, b) => (b.ms > a.ms ? b : a));
  const pageShare = result.persistMs - result.coreSaveMs;
  console.log(`\n${result.appointments.toLocaleString('en-GB')} appointments, ${result.bytes.toLocaleString('en-GB')} bytes as the page saves it`);
  console.log(`  sign-in to the first workspace render (${result.how}): ${ms(result.signInMs)}`);
  console.log(`  navigation, click to page painted (${result.navigation.clicked ? 'sidebar clicks' : 'navigate(): no sidebar yet'}), median of each page:`);
  for (const { name, ms: value } of result.navigation.medians) console.log(`    ${name.padEnd(14)} ${ms(value)}`);
  console.log(`  persist round trip ${ms(result.persistMs)}; core's save ${ms(result.coreSaveMs)}; page's share ${ms(pageShare)}`);
  console.log(`  (save_bookings from node through the host, same document: ${ms(result.viaHostMs)}, of which ${ms(result.viaHostMs - result.coreSaveMs)} transport and parsing)`);
  if (result.errors.length) console.log(`  page errors: ${result.errors.join(' | ')}`);
  const goals = [];
  if (result.navigationGoalMs !== undefined) {
    goals.push([`navigation within ${result.navigationGoalMs} ms (slowest: ${worst.name}, ${ms(worst.ms)})`,
      worst.ms <= result.navigationGoalMs]);
  }
  goals.push([`page's share of persist (${ms(pageShare)}) at most the core's save (${ms(result.coreSaveMs)})`,
    pageShare <= result.coreSaveMs]);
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
