'use strict';

// The main page's start-up screen: shown with a message, hidden once, and
// the hand-over to the core (finish_launch) or, in a plain browser, the
// hold that keeps the brand on screen for a moment.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageValue, runScripts } = require('./page-context.js');

const LOADED_AT = 1_700_000_000_000;
const STATUS_AT_LOAD = 'Starting your desktop workspace…';

// The parts of the main page that the start-up screen touches.
function startupDocument() {
  const elements = {
    'startup-screen': { hidden: false },
    'startup-status': { textContent: STATUS_AT_LOAD },
    'startup-version': { textContent: '' },
  };
  const covered = { shell: { inert: false }, access: { inert: false } };
  const document = {
    getElementById: (id) => elements[id] ?? null,
    querySelectorAll: (selector) =>
      (selector.includes('.shell') && selector.includes('#auth-screen') ? Object.values(covered) : []),
  };
  return { document, elements, covered };
}

// A page clock that the test moves, and timers that run only when told.
function manualTime() {
  const time = { now: LOADED_AT, timers: [] };
  time.Date = { now: () => time.now };
  time.setTimeout = (callback, delay) => time.timers.push({ callback, delay });
  time.runTimers = () => time.timers.splice(0).forEach(({ callback }) => callback());
  return time;
}

// A host whose finish_launch stays open until the test settles it.
function pendingHost() {
  const calls = [];
  let settle;
  const core = {
    invoke: (...args) => {
      calls.push(args);
      return new Promise((resolve, reject) => { settle = { resolve, reject }; });
    },
  };
  return { host: { core }, calls, settle: () => settle };
}

function loadMainPage({ host } = {}) {
  const dom = startupDocument();
  const time = manualTime();
  // The workspace's entrance motion asks for the reduced-motion preference
  // at load.
  const matchMedia = () => ({ matches: false, addEventListener() {} });
  const globals = { document: dom.document, Date: time.Date, setTimeout: time.setTimeout, matchMedia };
  if (host) globals.__ORVANE__ = host;
  const page = runScripts(createPage(globals), 'desktop-bridge.js', 'release-info.js', 'motion.js');
  return { page, time, ...dom };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

function settledState(promise) {
  const state = { settled: false };
  promise.then((value) => Object.assign(state, { settled: true, value }),
    (error) => Object.assign(state, { settled: true, error }));
  return state;
}

describe('start-up screen at load', () => {
  test('shows the installed version and has not finished', () => {
    const { page, elements } = loadMainPage();
    assert.equal(elements['startup-version'].textContent, pageValue(page, 'installedAppVersion'));
    assert.equal(pageValue(page, 'startupFinished'), false);
    assert.equal(pageValue(page, 'startupShownAt'), LOADED_AT);
  });

  test('showStartupScreen uncovers the section with the message and stills the page below', () => {
    const { page, elements, covered } = loadMainPage();
    elements['startup-screen'].hidden = true;
    pageValue(page, 'showStartupScreen')('Preparing your dashboard…');
    assert.equal(elements['startup-screen'].hidden, false);
    assert.equal(elements['startup-status'].textContent, 'Preparing your dashboard…');
    assert.deepEqual([covered.shell.inert, covered.access.inert], [true, true]);
  });
});

describe('start-up screen on the desktop', () => {
  test('hides at once, frees the page and settles only when finish_launch answers', async () => {
    const { host, calls, settle } = pendingHost();
    const { page, elements, covered, time } = loadMainPage({ host });
    pageValue(page, 'showStartupScreen')(STATUS_AT_LOAD);
    const state = settledState(pageValue(page, 'hideStartupScreen')());
    await flush();

    assert.equal(elements['startup-screen'].hidden, true);
    assert.deepEqual([covered.shell.inert, covered.access.inert], [false, false]);
    assert.equal(pageValue(page, 'startupFinished'), true);
    assert.deepEqual(calls.map((args) => [...args]), [['finish_launch']]);
    assert.equal(time.timers.length, 0, 'the desktop does not hold the screen');
    assert.equal(state.settled, false);

    settle().resolve(null);
    await flush();
    assert.deepEqual(state, { settled: true, value: undefined });
  });

  test('finishes once: later hides send nothing and later shows change nothing', async () => {
    const { host, calls, settle } = pendingHost();
    const { page, elements } = loadMainPage({ host });
    const hide = pageValue(page, 'hideStartupScreen');
    const first = hide();
    const second = hide();
    settle().resolve(null);
    await Promise.all([first, second]);
    await hide();
    pageValue(page, 'showStartupScreen')('Preparing your dashboard…');
    assert.equal(calls.length, 1);
    assert.equal(elements['startup-screen'].hidden, true);
    assert.equal(elements['startup-status'].textContent, STATUS_AT_LOAD);
  });

  test('passes a refused finish_launch on to the caller', async () => {
    const { host, settle } = pendingHost();
    const { page } = loadMainPage({ host });
    const hidden = pageValue(page, 'hideStartupScreen')();
    settle().reject('poisoned lock: another task failed inside');
    await assert.rejects(hidden, (error) => error === 'poisoned lock: another task failed inside');
  });
});

describe('start-up screen in a plain browser', () => {
  const cases = [
    { calledAfter: 0, hold: 8000 },
    { calledAfter: 2500, hold: 5500 },
    { calledAfter: 8000, hold: 0 },
    { calledAfter: 30000, hold: 0 },
  ];
  for (const { calledAfter, hold } of cases) {
    test(`called ${calledAfter} ms after load, it stays ${hold} ms more and sends nothing`, async () => {
      const { page, elements, covered, time } = loadMainPage();
      pageValue(page, 'showStartupScreen')(STATUS_AT_LOAD);
      time.now += calledAfter;
      const state = settledState(pageValue(page, 'hideStartupScreen')());
      await flush();
      assert.deepEqual(time.timers.map(({ delay }) => delay), [hold]);
      assert.equal(elements['startup-screen'].hidden, false);
      assert.equal(pageValue(page, 'startupFinished'), false);

      time.runTimers();
      await flush();
      assert.equal(elements['startup-screen'].hidden, true);
      assert.deepEqual([covered.shell.inert, covered.access.inert], [false, false]);
      assert.deepEqual(state, { settled: true, value: undefined });
    });
  }
});
