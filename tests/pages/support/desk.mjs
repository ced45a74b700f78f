// The browser tests' fixtures. A test file calls useBrowser() once at its top
// level: one chromium for the whole file, launched in `before`. Each test then
// gets a desk of its own: a new headless host (fresh data folder), its clock
// fixed at FIXED_NOW, optionally a signed-in workspace with a given booking
// document, and a new browser context whose pages carry the program's host
// object and whose clock is fixed at the same moment. Every owner has seen
// the guided tour there unless the test asks for it ({ guideSeen: false }).
//
//   const browser = useBrowser();
//   browser.test('shows tomorrow's booking', async ({ host, desktop, openWindow }) => {
//     const page = await openWindow('main');
//     ...
//   }, { document: new BookingDocument().client(...).build() });
//
// When a test fails, every page still open is photographed into the run's
// output folder (ORVANE_TEST_OUTPUT, which ctest sets; else a folder in the
// system's temporary folder); desk.screenshot(page, name) takes one on request.

import { mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchTestBrowser, openDesktop } from './browser.mjs';
import { FIXED_NOW } from './documents.mjs';
import { UNREACHABLE_PORTAL_ARGS } from './portal.mjs';
import { startHost } from './host.mjs';

// The owner of the signed-in workspace.
export const OWNER = Object.freeze({
  email: 'owner@studio-lumen.example',
  password: 'lumen owner password',
  details: Object.freeze({
    ownerName: 'Ada Lumen', business: 'Studio Lumen', category: 'Salon', phone: '0771234567',
  }),
});

export function outputFolder() {
  return process.env.ORVANE_TEST_OUTPUT || path.join(tmpdir(), 'orvane-page-tests');
}

// The instant at which the wall clock of `timeZone` reads `localTime`
// ('YYYY-MM-DDTHH:MM:SS'), for the browser's clock.
export function instantOf(localTime, timeZone) {
  const asUtc = Date.parse(`${localTime}Z`);
  const offsetAt = (instant) => {
    const parts = Object.fromEntries(new Intl.DateTimeFormat('en-GB', {
      timeZone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit',
      hour: '2-digit', minute: '2-digit', second: '2-digit',
    }).formatToParts(instant).map(({ type, value }) => [type, value]));
    const wall = `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}:${parts.second}Z`;
    return Date.parse(wall) - instant;
  };
  const guess = asUtc - offsetAt(asUtc);
  return new Date(asUtc - offsetAt(guess));
}

// Registers the owner, signs them in and, with a document, saves it.
export async function signIn(host, document) {
  const { email, password } = OWNER;
  for (const [cmd, args] of [['auth_register', OWNER], ['auth_login', { email, password }]]) {
    const answer = await host.invoke('main', cmd, args);
    if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
  }
  if (document === undefined) return;
  const saved = await host.invoke('main', 'save_bookings', { data: document });
  if (!saved.ok) throw new Error(`save_bookings: ${saved.error}`);
}

function fileName(text) {
  return text.replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^-|-$/g, '').slice(0, 120);
}

async function saveScreenshot(page, testName, label, name) {
  const suite = fileName(path.basename(process.argv[1] ?? 'pages', '.test.mjs'));
  const folder = path.join(outputFolder(), suite);
  await mkdir(folder, { recursive: true });
  const file = path.join(folder, `${fileName(testName)}--${label}--${fileName(name)}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

// Options: signedIn (a workspace with its owner signed in), document (the
// same, with this booking document saved), now (the local moment both clocks
// are fixed at), fixBrowserClock (false leaves the browser's clock running
// from the real time), guideSeen (false lets the guided tour start by itself
// on an owner's first sign-in), hostArgs and timeZone (for startHost). By
// default the host's portal (and so its update check, which every main page
// makes when it loads) is a closed local port, so no test looks up a name.
async function withDesk(browser, testName, options, body) {
  const { signedIn = false, document, now = FIXED_NOW, fixBrowserClock = true, guideSeen = true,
    hostArgs = UNREACHABLE_PORTAL_ARGS, timeZone } = options;
  const host = await startHost({ args: hostArgs, ...(timeZone ? { timeZone } : {}) });
  let desktop;
  try {
    await host.setClock({ now });
    // The context and the first window's page are made while the host hashes
    // the owner's password: no page loads before both are done.
    const opening = openDesktop(browser, host,
      { now: fixBrowserClock ? instantOf(now, host.timeZone) : undefined, guideSeen })
      .then(async (opened) => {
        await opened.makePageAhead();
        return opened;
      });
    const signing = signedIn || document !== undefined ? signIn(host, document) : Promise.resolve();
    const [opened, signed] = await Promise.allSettled([opening, signing]);
    desktop = opened.value;
    if (opened.status === 'rejected') throw opened.reason;
    if (signed.status === 'rejected') throw signed.reason;
    const pages = new Map();
    const desk = {
      host,
      desktop,
      async openWindow(label) {
        const page = await desktop.openWindow(label);
        pages.set(page, label);
        return page;
      },
      screenshot: (page, name) => saveScreenshot(page, testName, pages.get(page) ?? 'page', name),
    };
    try {
      await body(desk);
    } catch (error) {
      for (const [page, label] of pages) {
        if (!page.isClosed()) {
          await saveScreenshot(page, testName, label, 'failure').catch(() => {});
        }
      }
      throw error;
    }
  } finally {
    await desktop?.close().catch(() => {});
    await host.stop();
  }
}

// One chromium for the calling file (or suite); browser.test() runs a test
// with a desk of its own. `launchArgs` (an async function, run just before
// the launch) gives extra command-line arguments for that chromium.
export function useBrowser({ launchArgs = async () => [] } = {}) {
  let browser;
  before(async () => { browser = await launchTestBrowser({ extraArgs: await launchArgs() }); });
  after(async () => { await browser?.close(); });
  return {
    test(name, body, options = {}) {
      return test(name, () => withDesk(browser, name, options, body));
    },
  };
}
