'use strict';

// The App updates section run as the page runs it, against a bridge whose
// updater answers the test settles by hand: the section's markup from the last
// check's reply, the two buttons, the check at window load, and outside text
// (messages, versions, notes) kept as text.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { byId, descendants, parseHtml, textOf } = require('./html-outline.js');
const { createPage, pageText, pageValue, runScripts, shellDocument } = require('./page-context.js');

const HOSTILE = '<img src=x onerror="alert(1)"> & \'quotes\'';

// The few element behaviours the section's script uses, over a tree read from
// the section's markup.
class FakeElement {
  constructor(tag, attributes = {}) {
    this.tag = tag;
    this.attributes = { ...attributes };
    this.id = attributes.id ?? '';
    this.disabled = 'disabled' in attributes;
    this.parent = null;
    this.nodes = [];
  }

  get textContent() {
    return this.nodes.map((node) => (typeof node === 'string' ? node : node.textContent)).join('');
  }

  set textContent(text) { this.nodes = [String(text)]; }

  getAttribute(name) { return this.attributes[name] ?? null; }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  removeAttribute(name) { delete this.attributes[name]; }

  closest(selector) {
    if (!selector.startsWith('#')) return null;
    for (let element = this; element; element = element.parent) {
      if (element.id === selector.slice(1)) return element;
    }
    return null;
  }
}

function liveTree(node, parent = null) {
  const element = new FakeElement(node.tag, node.attributes);
  element.parent = parent;
  element.nodes = node.children.map((child) => (typeof child === 'string' ? child : liveTree(child, element)));
  return element;
}

function* elementsBelow(element) {
  for (const node of element.nodes) {
    if (typeof node === 'string') continue;
    yield node;
    yield* elementsBelow(node);
  }
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => { resolve = yes; reject = no; });
  return { promise, resolve, reject };
}

// A page with the section's script and the frame's helpers it calls (esc,
// uiIcon, toast). `bridge` false leaves window.desktop undefined, as in a
// plain browser. Each updaterAction call waits for the test to settle it.
function loadPanel({ bridge = true } = {}) {
  const calls = [];
  const alerts = [];
  const clickListeners = [];
  const loadListeners = [];
  let shown = null;
  const document = {
    ...shellDocument(),
    addEventListener: (type, listener) => { if (type === 'click') clickListeners.push(listener); },
    getElementById: (id) => (shown && [...elementsBelow(shown)].find((element) => element.id === id)) ?? null,
  };
  const desktop = {
    updaterAction(action) {
      const answer = deferred();
      calls.push({ action, ...answer });
      return answer.promise;
    },
  };
  const page = runScripts(createPage({
    document,
    Element: FakeElement,
    installedAppVersion: '1.0.0',
    addEventListener: (type, listener) => { if (type === 'load') loadListeners.push(listener); },
    showAppAlert: (message) => alerts.push(message),
    ...(bridge ? { desktop } : {}),
  }), 'product-settings.js', 'preferences.js', 'icons.js', 'typed-date-fields.js', 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'app.js');

  // The bridge rejects with an error of the page's own realm.
  const PageError = pageValue(page, 'Error');
  const settle = () => new Promise((resolve) => setImmediate(resolve));
  const panel = {
    calls,
    alerts,
    // The outline reader knows no self-closing tags; an icon's drawing is
    // not the section's concern, so it is read as an empty image.
    markup: () => pageText(page, 'appUpdatesSettings()').replace(/<svg[^>]*>[\s\S]*?<\/svg>/g, '<svg></svg>'),
    // Draws the section as a render does, replacing the one shown.
    render() {
      shown = liveTree(parseHtml(panel.markup()));
      return panel;
    },
    element: (id) => document.getElementById(id),
    text: (id) => document.getElementById(id).textContent.trim(),
    enabled: (id) => !document.getElementById(id).disabled,
    // Busy (its call on its way) and still enabled, as a working control is.
    working: (id) => panel.enabled(id) && document.getElementById(id).getAttribute('aria-busy') === 'true',
    async click(id) {
      const target = [...panel.element(id).nodes].find((node) => typeof node !== 'string') ?? panel.element(id);
      for (const listener of clickListeners) listener({ target });
      await settle();
    },
    async load() {
      for (const listener of loadListeners) listener({});
      await settle();
    },
    // Settles the oldest unsettled call with a reply or a rejection.
    async answer(reply, { refuse } = {}) {
      const call = calls.find((entry) => !entry.settled);
      call.settled = true;
      if (refuse === undefined) call.resolve(reply);
      else call.reject(new PageError(refuse));
      await settle();
    },
    actions: () => calls.map((call) => call.action),
  };
  return panel;
}

const record = (fields) => ({ availableVersion: null, percent: 0, notes: '', ...fields });
const AVAILABLE = record({
  phase: 'available', availableVersion: '1.4.0', notes: 'Faster calendar.\nNew reports.',
  message: 'Version 1.4.0 is available.',
});
const CURRENT = record({ phase: 'current', message: 'Orvane Bookings is up to date.' });
const CHECK_FAILED = record({ phase: 'error', message: 'Unable to check for updates: Could not resolve host' });

describe('the section as drawn', () => {
  test('before any check: ready, current, no notes, nothing to download', () => {
    const panel = loadPanel().render();
    const outline = parseHtml(panel.markup());
    const section = outline.children.find((node) => typeof node === 'object');
    assert.equal(section.tag, 'section');
    assert.equal(section.attributes['data-settings-section'], 'updates');
    assert.equal(section.attributes.class, 'settings-product-section');
    for (const [id, text] of [
      ['update-service-status', 'Ready to check for updates.'],
      ['update-status-label', 'Current'],
      ['update-notes-content', 'Check for updates to look for newer releases.'],
      ['update-version-label', '—'],
      ['update-progress-label', '—'],
      ['update-last-checked', 'Last checked: just now'],
      ['download-install-update-btn', 'Download & install'],
      ['check-platform-updates', 'Check for updates'],
    ]) {
      assert.equal(panel.text(id), text, id);
    }
    assert.equal(panel.enabled('download-install-update-btn'), false);
    assert.equal(byId(outline, 'update-service-status').attributes.role, 'status');
    assert.match(textOf(section), /Orvane Bookings 1\.0\.0/);
    assert.match(textOf(section), /v1\.0\.0/);
  });

  test('carries no inline style or handler, which the page policy refuses', () => {
    const panel = loadPanel();
    for (const node of descendants(parseHtml(panel.markup()))) {
      const refused = Object.keys(node.attributes).filter((name) => name === 'style' || name.startsWith('on'));
      assert.deepEqual(refused, [], node.markup);
    }
  });

  test('shows the last check reply, never its version or a progress figure', async () => {
    for (const [name, reply, expected] of [
      ['available', AVAILABLE, {
        status: 'Version 1.4.0 is available.', label: 'Update available',
        notes: 'Faster calendar.\nNew reports.', downloadable: true,
      }],
      ['available without notes', { ...AVAILABLE, notes: '' }, {
        status: 'Version 1.4.0 is available.', label: 'Update available',
        notes: 'Check for updates to look for newer releases.', downloadable: true,
      }],
      ['current', CURRENT, {
        status: 'Orvane Bookings is up to date.', label: 'Current',
        notes: 'Check for updates to look for newer releases.', downloadable: false,
      }],
      ['failed after an earlier find', { ...CHECK_FAILED, availableVersion: '1.4.0', notes: 'Old notes' }, {
        status: CHECK_FAILED.message, label: 'Check failed — retry', notes: 'Old notes', downloadable: false,
      }],
      ['empty message', { ...CURRENT, message: '' }, {
        status: 'Ready to check for updates.', label: 'Current',
        notes: 'Check for updates to look for newer releases.', downloadable: false,
      }],
    ]) {
      const panel = loadPanel().render();
      await panel.load();
      await panel.answer(reply);
      panel.render();
      assert.deepEqual({
        status: panel.text('update-service-status'),
        label: panel.text('update-status-label'),
        notes: panel.element('update-notes-content').textContent,
        downloadable: panel.enabled('download-install-update-btn'),
      }, expected, name);
      assert.equal(panel.text('update-version-label'), '—', name);
      assert.equal(panel.text('update-progress-label'), '—', name);
    }
  });

  test('puts the server\'s message and notes in as text', async () => {
    const panel = loadPanel().render();
    await panel.load();
    await panel.answer({ ...AVAILABLE, message: HOSTILE, notes: HOSTILE, availableVersion: HOSTILE });
    const markup = panel.markup();
    assert.doesNotMatch(markup, /<img src=x/);
    panel.render();
    assert.equal(panel.text('update-service-status'), HOSTILE);
    assert.equal(panel.text('update-notes-content'), HOSTILE);
    assert.equal(descendants(parseHtml(markup)).filter((node) => node.tag === 'img').length, 1);
  });
});

describe('the check button', () => {
  test('shows each reply in the cells while it stays enabled for the next check', async () => {
    for (const [name, reply, expected] of [
      ['available', AVAILABLE, {
        status: 'Version 1.4.0 is available.', version: 'v1.4.0', label: 'Update available',
        notes: 'Faster calendar.\nNew reports.', download: 'Download v1.4.0 ↓', downloadable: true,
      }],
      ['available without notes', { ...AVAILABLE, notes: '' }, {
        status: 'Version 1.4.0 is available.', version: 'v1.4.0', label: 'Update available',
        notes: 'Improvements and bug fixes.', download: 'Download v1.4.0 ↓', downloadable: true,
      }],
      ['current', CURRENT, {
        status: 'Orvane Bookings is up to date.', version: '—', label: 'Up to date',
        notes: 'Check for updates to look for newer releases.', download: 'Download & install', downloadable: false,
      }],
      ['failed', CHECK_FAILED, {
        status: CHECK_FAILED.message, version: '—', label: 'Check failed — retry',
        notes: 'Check for updates to look for newer releases.', download: 'Download & install', downloadable: false,
      }],
      // A failed check keeps the release an earlier one found, and it can
      // still be downloaded.
      ['failed after an earlier find', { ...CHECK_FAILED, availableVersion: '1.4.0', notes: 'Old notes' }, {
        status: CHECK_FAILED.message, version: 'v1.4.0', label: 'Update available',
        notes: 'Old notes', download: 'Download v1.4.0 ↓', downloadable: true,
      }],
    ]) {
      const panel = loadPanel().render();
      await panel.click('check-platform-updates');
      assert.equal(panel.text('update-service-status'), 'Checking for updates…', name);
      assert.match(panel.text('update-last-checked'), /^Last checked: \d/, name);
      assert.equal(panel.working('check-platform-updates'), true, name);
      await panel.answer(reply);
      assert.deepEqual({
        status: panel.text('update-service-status'),
        version: panel.text('update-version-label'),
        label: panel.text('update-status-label'),
        notes: panel.element('update-notes-content').textContent,
        download: panel.text('download-install-update-btn'),
        downloadable: panel.enabled('download-install-update-btn'),
      }, expected, name);
      assert.equal(panel.enabled('check-platform-updates'), true, name);
      assert.equal(panel.working('check-platform-updates'), false, name);
      assert.deepEqual(panel.actions(), ['check'], name);
    }
  });

  test('a refused check shows the core\'s text alone and changes nothing else', async () => {
    const panel = loadPanel().render();
    await panel.click('check-platform-updates');
    await panel.answer(AVAILABLE);
    await panel.click('check-platform-updates');
    await panel.answer(null, {
      refuse: "Error invoking remote method 'updater_action': Error: An update operation is already running.",
    });
    assert.equal(panel.text('update-service-status'), 'An update operation is already running.');
    assert.equal(panel.text('update-status-label'), 'Update available');
    assert.equal(panel.enabled('download-install-update-btn'), true);
    assert.equal(panel.enabled('check-platform-updates'), true);
  });

  test('shows the answer in a section drawn anew while the check ran', async () => {
    const panel = loadPanel().render();
    await panel.click('check-platform-updates');
    panel.render();
    await panel.answer(AVAILABLE);
    assert.equal(panel.text('update-version-label'), 'v1.4.0');
    assert.equal(panel.text('download-install-update-btn'), 'Download v1.4.0 ↓');
  });

  test('puts a hostile version and notes in as text', async () => {
    const panel = loadPanel().render();
    await panel.click('check-platform-updates');
    await panel.answer({ ...AVAILABLE, availableVersion: HOSTILE, notes: HOSTILE, message: HOSTILE });
    assert.equal(panel.text('update-version-label'), `v${HOSTILE}`);
    assert.equal(panel.text('update-notes-content'), HOSTILE);
    assert.equal(panel.text('update-service-status'), HOSTILE);
    assert.ok(panel.element('update-notes-content').nodes.every((node) => typeof node === 'string'));
  });
});

describe('the download and install button', () => {
  async function availablePanel() {
    const panel = loadPanel().render();
    await panel.click('check-platform-updates');
    await panel.answer(AVAILABLE);
    return panel;
  }

  test('downloads, then installs even from a section drawn anew', async () => {
    const panel = await availablePanel();
    await panel.click('download-install-update-btn');
    assert.equal(panel.text('download-install-update-btn'), 'Downloading…');
    assert.equal(panel.text('update-progress-label'), '0%');
    assert.equal(panel.working('download-install-update-btn'), true);
    await panel.answer(record({ ...AVAILABLE, phase: 'ready', percent: 100 }));
    assert.equal(panel.text('update-progress-label'), '100%');
    assert.equal(panel.text('download-install-update-btn'), 'Restart & install update ↗');
    assert.equal(panel.text('update-service-status'), 'Download complete. Click to restart and apply.');
    assert.equal(panel.enabled('download-install-update-btn'), true);
    assert.equal(panel.working('download-install-update-btn'), false);

    panel.render();
    assert.equal(panel.text('download-install-update-btn'), 'Download & install');
    await panel.click('download-install-update-btn');
    assert.equal(panel.text('download-install-update-btn'), 'Installing and restarting…');
    assert.equal(panel.working('download-install-update-btn'), true);
    assert.deepEqual(panel.actions(), ['check', 'download', 'install']);
  });

  test('a failed install says why and lets the next click try the install again', async () => {
    const panel = await availablePanel();
    await panel.click('download-install-update-btn');
    await panel.answer(record({ ...AVAILABLE, phase: 'ready', percent: 100 }));
    await panel.click('download-install-update-btn');
    await panel.answer(null, { refuse: 'The update package signature is not valid.' });
    assert.equal(panel.text('update-service-status'), 'The update package signature is not valid.');
    assert.equal(panel.text('download-install-update-btn'), 'Installing and restarting…');
    assert.equal(panel.enabled('download-install-update-btn'), true);
    assert.equal(panel.working('download-install-update-btn'), false);
    await panel.click('download-install-update-btn');
    assert.deepEqual(panel.actions(), ['check', 'download', 'install', 'install']);
  });

  test('an answer other than ready is shown and the button says again what it said', async () => {
    for (const [name, reply, status, progress] of [
      ['failed', record({ ...AVAILABLE, phase: 'error', message: 'Download failed: reset', percent: 40 }),
        'Download failed: reset', '40%'],
      ['still running', record({ ...AVAILABLE, phase: 'downloading', message: 'Downloading update…', percent: 50 }),
        'Downloading update…', '50%'],
      ['nothing', null, 'The download did not finish. Try again.', '0%'],
    ]) {
      const panel = await availablePanel();
      await panel.click('download-install-update-btn');
      await panel.answer(reply);
      assert.deepEqual({
        status: panel.text('update-service-status'),
        progress: panel.text('update-progress-label'),
        download: panel.text('download-install-update-btn'),
        downloadable: panel.enabled('download-install-update-btn'),
      }, { status, progress, download: 'Download v1.4.0 ↓', downloadable: true }, name);
      await panel.click('download-install-update-btn');
      assert.deepEqual(panel.actions(), ['check', 'download', 'download'], name);
    }
  });

  test('a failed download says why and the next click downloads again', async () => {
    const panel = await availablePanel();
    await panel.click('download-install-update-btn');
    await panel.answer(null, { refuse: 'Download request failed with status: 404 Not Found' });
    assert.equal(panel.text('update-service-status'), 'Download request failed with status: 404 Not Found');
    assert.equal(panel.text('download-install-update-btn'), 'Retry download');
    assert.equal(panel.text('update-progress-label'), '0%');
    assert.equal(panel.enabled('download-install-update-btn'), true);
    await panel.click('download-install-update-btn');
    assert.equal(panel.text('download-install-update-btn'), 'Downloading…');
    assert.deepEqual(panel.actions(), ['check', 'download', 'download']);
  });
});

describe('without the desktop bridge', () => {
  test('the check reports it, the download and the load check do nothing', async () => {
    const panel = loadPanel({ bridge: false }).render();
    await panel.load();
    await panel.click('check-platform-updates');
    assert.equal(panel.text('update-service-status'), 'Desktop environment required for auto-updates.');
    assert.equal(panel.enabled('check-platform-updates'), true);
    panel.element('download-install-update-btn').disabled = false;
    await panel.click('download-install-update-btn');
    assert.equal(panel.text('download-install-update-btn'), 'Download & install');
    assert.deepEqual(panel.alerts, []);
  });
});

describe('the check at window load', () => {
  test('announces a release once and keeps each reply for the section', async () => {
    for (const [name, reply, alerts, status] of [
      ['available', AVAILABLE,
        ['Booking 1.4.0 is available. Open Settings → App updates for release notes.'], AVAILABLE.message],
      ['current', CURRENT, [], CURRENT.message],
      ['failed', CHECK_FAILED, [], CHECK_FAILED.message],
    ]) {
      const panel = loadPanel();
      await panel.load();
      assert.deepEqual(panel.actions(), ['check'], name);
      await panel.answer(reply);
      assert.deepEqual(panel.alerts, alerts, name);
      panel.render();
      assert.equal(panel.text('update-service-status'), status, name);
    }
  });

  test('says nothing when refused and leaves the section as it was', async () => {
    const panel = loadPanel();
    await panel.load();
    await panel.answer(null, { refuse: 'Command updater_action not found' });
    panel.render();
    assert.deepEqual(panel.alerts, []);
    assert.equal(panel.text('update-service-status'), 'Ready to check for updates.');
  });

  test('decides what the download button does: a found release downloads', async () => {
    const panel = loadPanel();
    await panel.load();
    await panel.answer(AVAILABLE);
    panel.render();
    await panel.click('download-install-update-btn');
    assert.deepEqual(panel.actions(), ['check', 'download']);
  });
});
