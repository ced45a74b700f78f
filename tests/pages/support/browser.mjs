// Debian's chromium driven by playwright-core, showing a host's pages with the
// program's own host object in them, as the program's windows show them.
//
// One browser serves a whole test file; each test gets a browser context of
// its own (a fresh profile: storage, cookies, clock). The host object is the
// script the program embeds (src/platform/host-object.js), fetched from the
// host and installed over this transport: the pages' policy lets them talk to
// nothing but the command channel, so each call goes through a Playwright
// binding that forwards it, with the window label of the calling page, to
// POST /__host/invoke (its byte arguments carried densely), and comes back
// the way WebKit's reply does (the answer, or a rejection with an Error of
// the error text).

import { chromium } from 'playwright-core';

export const CHROMIUM = '/usr/bin/chromium';
// The browser suites' chromium: the same engine and pages without the full
// browser around them, at about half the processor time a page load takes in
// the full browser (most of a browser suite's time is its tests' page loads).
export const HEADLESS_SHELL = '/usr/lib/chromium/chromium-headless-shell';

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // The program's windows pass the same, so the launch video may play.
  '--autoplay-policy=no-user-gesture-required',
];

export const PAGE_OF_WINDOW = { main: 'index.html', splash: 'splash.html' };

const BINDING = '__orvaneTransport';
const RECORD = '__orvaneSent';
// How long a test waits for a page to get somewhere. Generous: on a loaded
// two-processor machine a splash may take well over ten seconds to paint.
export const PATIENCE_MS = 30_000;

// Sends each call through the binding and records it in the page as it goes
// (name, args, and how it settled), so a test sees exactly what the page sent.
// Byte arguments, which the host object hands over apart from args, are
// recorded apart too, as `bytes`: {key: the array of their numbers}.
const TRANSPORT = `(() => {
  const send = window.${BINDING};
  const sent = [];
  const pending = [];
  Object.defineProperty(window, '${RECORD}', { value: { sent, pending } });
  return (call) => {
    const entry = { name: call.cmd, args: call.args, state: 'pending' };
    if (call.bytes) {
      entry.bytes = Object.fromEntries(Object.entries(call.bytes).map(([key, data]) => [key, Array.from(data)]));
    }
    sent.push(entry);
    const answer = send(call).then((reply) => {
      if (reply.ok) {
        Object.assign(entry, { state: 'answered', value: reply.value });
        return reply.value;
      }
      Object.assign(entry, { state: 'refused', error: reply.error });
      throw new Error(reply.error);
    });
    pending.push(answer.catch(() => {}));
    return answer;
  };
})()`;

// The statement a page runs before its own scripts, as the program injects it.
export function hostObjectInstaller(hostObjectSource) {
  return `(${hostObjectSource})(${TRANSPORT});`;
}

// `extraArgs` go after the usual ones (a suite's fake camera, for one).
export function launchChromium({ extraArgs = [] } = {}) {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, ...extraArgs] });
}

// The browser of the tests. The shell hints glyph outlines fully by default,
// which widens canvas text (a report's lines break otherwise); without
// hinting it measures text as the full browser does.
export function launchTestBrowser({ extraArgs = [] } = {}) {
  return chromium.launch({
    executablePath: HEADLESS_SHELL,
    headless: true,
    args: [...CHROMIUM_ARGS, '--font-render-hinting=none', ...extraArgs],
  });
}

// Makes every owner's guided tour read as seen on this device, so that a
// page whose workspace opens for the first time shows the workspace rather
// than the tour's welcome card. Only the tour's own keys are answered.
export const GUIDE_SEEN_SCRIPT = `(() => {
  const read = Storage.prototype.getItem;
  Storage.prototype.getItem = function getItem(key) {
    return String(key).startsWith('orvane-guide-v1:') ? 'seen' : read.call(this, key);
  };
})();`;

// A context of `browser` whose pages reach `host`, its clock fixed at `now`
// when given; with `guideSeen` false the guided tour starts as for a new
// owner. `refuse(name, text)` makes the transport answer the command `name`
// with that error text instead of asking the host, until allow(name).
export async function openDesktop(browser, host, { now, guideSeen = true } = {}) {
  const context = await browser.newContext({ timezoneId: host.timeZone });
  if (now !== undefined) await context.clock.setFixedTime(now);
  if (guideSeen) await context.addInitScript(GUIDE_SEEN_SCRIPT);
  const windowOfPage = new WeakMap();
  const refusals = new Map();

  await context.exposeBinding(BINDING, async ({ page }, call) => {
    const window = windowOfPage.get(page);
    if (!window) return { ok: false, error: 'This page belongs to no window.' };
    if (refusals.has(call.cmd)) return { ok: false, error: refusals.get(call.cmd) };
    try {
      return await host.invoke(window, call.cmd, call.args, call.bytes);
    } catch (error) {
      return { ok: false, error: String(error.message ?? error) };
    }
  });
  await context.addInitScript(hostObjectInstaller(await host.hostObjectScript()));
  // A blank page made ahead of the next window, or null.
  let madeAhead = null;

  return {
    context,

    // Makes the next window's page now, while the host still works (signing
    // its owner in), rather than when the test opens the window.
    async makePageAhead() {
      madeAhead ??= context.newPage();
      await madeAhead;
    },

    // A new page showing the page of window `label` ("main" or "splash").
    async openWindow(label) {
      const file = PAGE_OF_WINDOW[label];
      if (!file) throw new Error(`no window "${label}"`);
      const page = await (madeAhead ?? context.newPage());
      madeAhead = null;
      windowOfPage.set(page, label);
      await page.goto(new URL(file, host.url).href);
      return page;
    },

    refuse(name, text) { refusals.set(name, text); },
    allow(name) { refusals.delete(name); },

    close() { return context.close(); },
  };
}

// The commands `page` has sent so far: { name, args, bytes?, state, value |
// error }, state being 'pending', 'answered' or 'refused'.
export function sentCommands(page) {
  return page.evaluate((record) => JSON.parse(JSON.stringify(window[record].sent)), RECORD);
}

// The commands sent since the last take, once every one of them has settled.
export function takeSent(page) {
  return page.evaluate(async (record) => {
    const { sent, pending } = window[record];
    await Promise.all(pending.splice(0));
    return JSON.parse(JSON.stringify(sent.splice(0)));
  }, RECORD);
}

// Resolves once `page` has sent `name` at least `count` times and the last of
// them is in `state`; answers that entry.
export async function sentCommand(page, name, { state = 'answered', count = 1 } = {}) {
  const handle = await page.waitForFunction(([record, commandName, wanted, atLeast]) => {
    const matching = window[record].sent.filter((entry) => entry.name === commandName);
    const last = matching[matching.length - 1];
    return matching.length >= atLeast && last.state === wanted && JSON.parse(JSON.stringify(last));
  }, [RECORD, name, state, count], { timeout: PATIENCE_MS });
  return handle.jsonValue();
}

// How many times `page` has sent `name`.
export async function countSent(page, name) {
  return (await sentCommands(page)).filter((entry) => entry.name === name).length;
}

// Forgets what `page` has sent so far, settled or not: a test that starts
// after the page's own start-up sees only what it caused.
export function forgetSent(page) {
  return page.evaluate((record) => {
    const { sent, pending } = window[record];
    sent.splice(0);
    pending.splice(0);
  }, RECORD);
}
