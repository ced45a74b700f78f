'use strict';

// The backup panel's script in a page of its own: the status area drawn from
// a status record, the check's rules (one at a time, only for a ready
// workspace, answers of an ended session dropped) against a bridge whose
// answers the test settles by hand, and the folder buttons' announcement.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { byId, descendants, hasClasses, parseHtml, textOf } = require('./html-outline.js');
const { addFrameMarkup, createPage, pageText, runScripts } = require('./page-context.js');
const { deferred, flush } = require('./workspace-page.js');

const FIXED_NOW_MS = Date.UTC(2026, 11, 14, 9, 0, 0);
const NOW = FIXED_NOW_MS / 1000;
const HOSTILE = '<img src=x onerror=alert(1)>';

class FakeElement {
  constructor(selectors = []) {
    this.selectors = new Set(selectors);
    this.dataset = {};
    this.innerHTML = '';
    this.textContent = '';
    this.open = false;
    this.listeners = [];
  }

  // As in a document, markup put in reads back as text.
  get innerHTML() { return this.markup; }
  set innerHTML(markup) { this.markup = String(markup); }
  closest(selector) { return this.selectors.has(selector) ? this : null; }
  addEventListener(type, listener) { this.listeners.push({ type, listener }); }
  setAttribute() {}
  removeAttribute() {}
  querySelector() { return null; }
  showModal() { this.open = true; }
  close() { this.open = false; }
}

function status(extra = {}) {
  return {
    settings: { enabled: true, intervalHours: 24, keep: 30, folder: null },
    directory: '/home/owner/.local/share/orvane/workspace/backups/studio',
    lastBackup: null, lastError: null, nextBackup: 86400, files: [], ...extra,
  };
}

// A bridge whose every call returns a deferred the test settles; `calls`
// records them per wrapper.
function manualBridge() {
  const calls = {};
  const desktop = {};
  for (const name of ['backupRun', 'backupStatus', 'backupConfigure', 'backupChooseFolder', 'backupRestore', 'export']) {
    calls[name] = [];
    desktop[name] = (...args) => {
      const answer = deferred();
      calls[name].push({ args, ...answer });
      return answer.promise;
    };
  }
  return { desktop, calls };
}

// Loads automatic-backups.js with the frame's functions it calls recorded.
// `elements` are the panel's elements by id (the status area, the error line).
function loadPanel({ desktop, ready = true } = {}) {
  const elements = {
    'automatic-backup-status': new FakeElement(),
    'backup-operation-error': new FakeElement(),
  };
  const listeners = [];
  const frame = { toasts: [], navigations: [], sections: [], notificationBars: 0, paginated: [], timers: [] };
  const globals = {
    Element: FakeElement,
    Date: class extends Date {
      constructor(...args) { super(...(args.length ? args : [FIXED_NOW_MS])); }
      static now() { return FIXED_NOW_MS; }
    },
    document: {
      getElementById: (id) => elements[id] ?? null,
      addEventListener: (type, listener) => listeners.push({ type, listener }),
    },
    pageDialog: () => new FakeElement(),
    toast: (message, kind) => frame.toasts.push([message, kind]),
    paginateTables: (root) => frame.paginated.push(root),
    navigate: (name) => frame.navigations.push(name),
    selectSettingsSection: (key) => frame.sections.push(key),
    updateNotificationBar: () => { frame.notificationBars += 1; },
    formHasEdits: () => false,
    formSaved: () => {},
    loadWorkspace: async () => {},
    setInterval: (callback, ms) => frame.timers.push({ callback, ms }),
    workspaceReady: ready,
    workspaceSession: 0,
    db: { settings: {} },
  };
  if (desktop) globals.desktop = desktop;
  const page = createPage(globals);
  runScripts(page, 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'automatic-backups.js');
  addFrameMarkup(page);
  pageText(page, 'globalThis.uiIcon = (name) => html`<svg data-icon="${name}"></svg>`');
  const click = (selector) => listeners.filter(({ type }) => type === 'click')
    .forEach(({ listener }) => listener({ target: new FakeElement([selector]) }));
  const value = (expression) => pageText(page, expression);
  const setState = (record) => value(`automaticBackupState = ${JSON.stringify(record)}`);
  return { page, elements, frame, click, value, setState };
}

// The status area as a reader sees it.
function statusArea(record) {
  const panel = loadPanel();
  panel.setState(record);
  const root = parseHtml(panel.value('automaticBackupStatusMarkup()'));
  const all = descendants(root);
  const health = all.find((node) => hasClasses(node, 'backup-health'));
  const summary = Object.fromEntries(all.filter((node) => hasClasses(node, 'backup-summary-item'))
    .map((item) => [textOf(item.children.find((child) => child.tag === 'dt')),
      textOf(item.children.find((child) => child.tag === 'dd'))]));
  const rows = all.filter((node) => node.tag === 'tr').slice(1).map((row) =>
    row.children.filter((child) => child.tag === 'td').map(textOf));
  const restoreIds = all.filter((node) => 'data-restore-backup' in node.attributes)
    .map((node) => node.attributes['data-restore-backup']);
  return {
    root,
    health: health && { error: hasClasses(health, 'backup-health-error'),
      lines: descendants(health).filter((node) => node.tag === 'strong' || (node.tag === 'span' && !node.children.some((child) => child.tag === 'svg'))).map(textOf),
      icon: all.find((node) => node.attributes['data-icon'])?.attributes['data-icon'] },
    summary,
    count: textOf(all.find((node) => hasClasses(node, 'backup-copy-count'))),
    rows,
    restoreIds,
  };
}

const stamp = (seconds) => new Date(seconds * 1000).toLocaleString();

describe('the status area', () => {
  test('without a known status it only says when the status will appear', () => {
    const panel = loadPanel();
    assert.equal(textOf(parseHtml(panel.value('automaticBackupStatusMarkup()'))),
      'Backup status will appear when your desktop workspace is loaded.');
  });

  test('the health box: an error first, then a backup, then a first backup', () => {
    const cases = [
      { name: 'error', record: status({ lastError: HOSTILE, lastBackup: NOW - 60 }),
        expected: { error: true, icon: 'Clock', lines: ['Backup needs attention', HOSTILE] } },
      { name: 'backup', record: status({ lastBackup: NOW - 60 }),
        expected: { error: false, icon: 'Check', lines: ['Your saved workspace has a backup', `Last successful backup: ${stamp(NOW - 60)}`] } },
      { name: 'none', record: status(),
        expected: { error: false, icon: 'Check', lines: ['Ready for your first backup', 'Last successful backup: Not yet created'] } },
    ];
    for (const { name, record, expected } of cases) {
      assert.deepEqual(statusArea(record).health, expected, name);
    }
  });

  test('the summary: last copy, next check and the folder', () => {
    const cases = [
      { name: 'due later', record: status({ lastBackup: NOW - 3600, nextBackup: NOW + 3600 }),
        last: stamp(NOW - 3600), next: stamp(NOW + 3600) },
      { name: 'due in the past', record: status({ lastBackup: NOW - 90000, nextBackup: NOW - 3600 }),
        last: stamp(NOW - 90000), next: 'Due on the next check' },
      { name: 'due right now', record: status({ nextBackup: NOW }), last: 'Not yet created', next: 'Due on the next check' },
      { name: 'never backed up', record: status({ nextBackup: 86400 }), last: 'Not yet created', next: 'Due on the next check' },
      { name: 'paused', record: status({ settings: { enabled: false, intervalHours: 24, keep: 30, folder: null }, nextBackup: NOW + 3600 }),
        last: 'Not yet created', next: 'Automatic backups paused' },
      { name: 'paused, next null', record: status({ settings: { enabled: false, intervalHours: 6, keep: 7, folder: null }, nextBackup: null }),
        last: 'Not yet created', next: 'Automatic backups paused' },
    ];
    for (const { name, record, last, next } of cases) {
      assert.deepEqual(statusArea(record).summary, {
        'Last saved copy': last, 'Next scheduled check': next, 'Backup folder': record.directory,
      }, name);
    }
  });

  test('the folder is text, not to be translated', () => {
    const { root, summary } = statusArea(status({ directory: `/media/${HOSTILE}/backups` }));
    const path = descendants(root).find((node) => hasClasses(node, 'backup-path'));
    assert.equal(path.attributes.translate, 'no');
    assert.equal(summary['Backup folder'], `/media/${HOSTILE}/backups`);
    assert.equal(descendants(root).some((node) => node.tag === 'img'), false);
  });

  test('copies: count, stamps, sizes in KB and the restore ids, newest first as received', () => {
    const files = [
      { id: 'orvane-auto-300-a.json', createdAt: NOW - 300, bytes: 300 },
      { id: 'orvane-auto-200-b.json', createdAt: NOW - 7200, bytes: 1536 },
      { id: `x"${HOSTILE}`, createdAt: NOW - 90000, bytes: 0 },
      { id: 'orvane-auto-100-d.json', createdAt: NOW - 180000, bytes: 1_048_576 },
    ];
    const shown = statusArea(status({ lastBackup: NOW - 300, files }));
    assert.equal(shown.count, '4 copies');
    assert.deepEqual(shown.rows, [
      [stamp(NOW - 300), '1 KB', 'Restore copy →'],
      [stamp(NOW - 7200), '2 KB', 'Restore copy →'],
      [stamp(NOW - 90000), '1 KB', 'Restore copy →'],
      [stamp(NOW - 180000), '1024 KB', 'Restore copy →'],
    ]);
    assert.deepEqual(shown.restoreIds, files.map((file) => file.id));
  });

  test('one copy reads "1 copy"; none reads "0 copies" with the empty row', () => {
    const one = statusArea(status({ files: [{ id: 'a', createdAt: NOW, bytes: 2048 }] }));
    assert.deepEqual([one.count, one.rows], ['1 copy', [[stamp(NOW), '2 KB', 'Restore copy →']]]);
    const none = statusArea(status());
    assert.deepEqual([none.count, none.rows],
      ['0 copies', [['No backup copies yet. Save your workspace and choose Back up now.']]]);
  });
});

describe('the panel', () => {
  const formOf = (markup) => byId(parseHtml(markup), 'automatic-backup-form');

  test('with the bridge: the form starts from the known settings; a hand-edited interval shows the default', () => {
    const { value, setState } = loadPanel({ desktop: manualBridge().desktop });
    setState(status({ settings: { enabled: false, intervalHours: 6, keep: 12, folder: '/media/usb' } }));
    const form = formOf(value('automaticBackupSettings()'));
    const controls = descendants(form);
    const named = (name) => controls.find((node) => node.attributes.name === name);
    assert.equal('checked' in named('enabled').attributes, false);
    assert.equal(named('keep').attributes.value, '12');
    assert.deepEqual([named('keep').attributes.min, named('keep').attributes.max, 'required' in named('keep').attributes],
      ['7', '100', true]);
    const options = descendants(named('intervalHours')).map((option) =>
      [textOf(option), 'selected' in option.attributes]);
    assert.deepEqual(options, [['Every 1 hour', false], ['Every 6 hours', true], ['Every 12 hours', false],
      ['Every 24 hours', false]]);

    setState(status({ settings: { enabled: true, intervalHours: 2, keep: 3, folder: null } }));
    const edited = descendants(formOf(value('automaticBackupSettings()')));
    assert.equal(edited.find((node) => 'selected' in node.attributes).attributes.value, '24');
    assert.equal(edited.find((node) => node.attributes.name === 'keep').attributes.value, '3');
  });

  test('without a known status the form shows the defaults', () => {
    const { value } = loadPanel({ desktop: manualBridge().desktop });
    const controls = descendants(formOf(value('automaticBackupSettings()')));
    assert.equal('checked' in controls.find((node) => node.attributes.name === 'enabled').attributes, true);
    assert.equal(controls.find((node) => 'selected' in node.attributes).attributes.value, '24');
    assert.equal(controls.find((node) => node.attributes.name === 'keep').attributes.value, '30');
  });

  test('without the bridge: the notice instead of the form, and the export still offered', () => {
    const { value } = loadPanel();
    const root = parseHtml(value('automaticBackupSettings()'));
    assert.equal(byId(root, 'automatic-backup-form'), undefined);
    assert.equal(byId(root, 'automatic-backup-status'), undefined);
    const text = textOf(root);
    assert.match(text, /Scheduled file backups are available in the desktop app\. You can still export a copy below\./);
    assert.match(text, /Manual export\nSave an additional JSON copy wherever you choose\.\nExport backup ↓$/);
    assert.ok(descendants(root).some((node) => node.attributes['data-action'] === 'export'));
  });
});

describe('the check', () => {
  test('the timer checks every 60,000 ms without force', async () => {
    const bridge = manualBridge();
    const { frame } = loadPanel({ desktop: bridge.desktop });
    assert.deepEqual(frame.timers.map(({ ms }) => ms), [60_000]);
    frame.timers[0].callback();
    assert.deepEqual(bridge.calls.backupRun.map(({ args }) => args), [[false]]);
  });

  test('nothing is asked of the core when signed out, without the bridge, or while a check runs', async () => {
    const signedOut = manualBridge();
    const panel = loadPanel({ desktop: signedOut.desktop, ready: false });
    await panel.value('checkAutomaticBackups(true)');
    panel.frame.timers[0].callback();
    assert.equal(signedOut.calls.backupRun.length, 0);
    assert.deepEqual(panel.frame.toasts, []);
    assert.equal(panel.elements['backup-operation-error'].textContent, '');

    const preview = loadPanel();
    assert.equal(await preview.value('checkAutomaticBackups(true)'), undefined);
    assert.equal(preview.value("isWorking('backup run')"), false);

    const busy = manualBridge();
    const running = loadPanel({ desktop: busy.desktop });
    running.frame.timers[0].callback();
    running.click('[data-backup-now]');
    running.frame.timers[0].callback();
    assert.deepEqual(busy.calls.backupRun.map(({ args }) => args), [[false]], 'one check at a time');
    busy.calls.backupRun[0].resolve(status({ lastBackup: NOW }));
    await flush();
    assert.deepEqual(running.frame.toasts, [], 'the ignored click shows nothing');
    assert.equal(running.value("isWorking('backup run')"), false);
  });

  test('"Back up now" adopts the answer and says whether a copy exists', async () => {
    for (const [answer, expected] of [
      [status({ lastBackup: NOW }), ['Backup saved', 'success']],
      [status(), ['Save your workspace before creating a backup', 'warning']],
    ]) {
      const bridge = manualBridge();
      const panel = loadPanel({ desktop: bridge.desktop });
      panel.elements['backup-operation-error'].textContent = 'an earlier failure';
      panel.click('[data-backup-now]');
      assert.deepEqual(bridge.calls.backupRun[0].args, [true]);
      assert.equal(panel.elements['backup-operation-error'].textContent, '');
      bridge.calls.backupRun[0].resolve(answer);
      await flush();
      assert.deepEqual(panel.value('automaticBackupState'), answer);
      assert.deepEqual(panel.frame.toasts, [expected]);
      assert.match(panel.elements['automatic-backup-status'].innerHTML, /backup-health/);
      assert.equal(panel.frame.notificationBars, 1);
    }
  });

  test('a failed run re-reads the status and shows the run\'s text; the toast only for "Back up now"', async () => {
    for (const force of [false, true]) {
      const bridge = manualBridge();
      const panel = loadPanel({ desktop: bridge.desktop });
      const done = panel.value(`checkAutomaticBackups(${force})`);
      bridge.calls.backupRun[0].reject(HOSTILE);
      await flush();
      const recorded = status({ lastError: 'Backup folder is unavailable' });
      bridge.calls.backupStatus[0].resolve(recorded);
      await done;
      assert.deepEqual(panel.value('automaticBackupState'), recorded);
      assert.equal(panel.elements['backup-operation-error'].textContent, HOSTILE);
      assert.deepEqual(panel.frame.toasts,
        force ? [['Backup could not be created. Check the folder and try again.', 'error']] : []);
      assert.equal(panel.value("isWorking('backup run')"), false);
    }
  });

  test('a failed status read after a failed run keeps the state and still shows the run\'s text', async () => {
    const bridge = manualBridge();
    const panel = loadPanel({ desktop: bridge.desktop });
    panel.setState(status({ lastBackup: NOW - 60 }));
    const done = panel.value('checkAutomaticBackups()');
    bridge.calls.backupRun[0].reject(new Error('The backup folder is full'));
    await flush();
    bridge.calls.backupStatus[0].reject('Please sign in to your workspace.');
    await done;
    assert.equal(panel.value('automaticBackupState.lastBackup'), NOW - 60);
    assert.equal(panel.elements['backup-operation-error'].textContent, 'The backup folder is full');
  });

  test('answers that arrive after a sign-out or once the workspace is not ready are dropped', async () => {
    const cases = [
      { name: 'session changed', end: (panel) => panel.value('workspaceSession += 1') },
      { name: 'not ready', end: (panel) => panel.value('workspaceReady = false') },
    ];
    for (const { name, end } of cases) {
      for (const outcome of ['resolve', 'reject']) {
        const bridge = manualBridge();
        const panel = loadPanel({ desktop: bridge.desktop });
        const done = panel.value('checkAutomaticBackups(true)');
        end(panel);
        bridge.calls.backupRun[0][outcome](outcome === 'resolve' ? status({ lastBackup: NOW }) : 'failed');
        await done;
        const label = `${name}, ${outcome}`;
        assert.equal(panel.value('automaticBackupState'), null, label);
        assert.equal(bridge.calls.backupStatus.length, 0, label);
        assert.deepEqual(panel.frame.toasts, [], label);
        assert.equal(panel.elements['backup-operation-error'].textContent, '', label);
        assert.equal(panel.value("isWorking('backup run')"), false, label);
      }
    }
  });
});

describe('the backup folder', () => {
  const CHOSEN = '/media/usb/Orvane Bookings Backups/studio';

  async function changeFolder(selector, answer) {
    const bridge = manualBridge();
    const panel = loadPanel({ desktop: bridge.desktop });
    panel.setState(status());
    panel.click(selector);
    const call = selector === '[data-backup-folder]' ? bridge.calls.backupChooseFolder : bridge.calls.backupConfigure;
    call[0].resolve(answer);
    await flush();
    return { ...panel, bridge, call };
  }

  test('"Backup folder updated" only when the folder really changed; a check follows either way', async () => {
    const cases = [
      { name: 'folder chosen', selector: '[data-backup-folder]', answer: status({ directory: CHOSEN }),
        toasts: [['Backup folder updated', 'success']] },
      { name: 'picker cancelled', selector: '[data-backup-folder]', answer: status(), toasts: [] },
      { name: 'default while on the default', selector: '[data-backup-default]', answer: status(), toasts: [] },
    ];
    for (const { name, selector, answer, toasts } of cases) {
      const { frame, bridge, value } = await changeFolder(selector, answer);
      assert.deepEqual(frame.toasts, toasts, name);
      assert.deepEqual(value('automaticBackupState'), answer, name);
      assert.deepEqual(bridge.calls.backupRun.map(({ args }) => args), [[false]], name);
    }
  });

  test('"Use default folder" sends the known settings with no folder', async () => {
    const bridge = manualBridge();
    const panel = loadPanel({ desktop: bridge.desktop });
    panel.setState(status({ directory: CHOSEN, settings: { enabled: false, intervalHours: 6, keep: 9, folder: '/media/usb' } }));
    panel.click('[data-backup-default]');
    assert.deepEqual(JSON.parse(JSON.stringify(bridge.calls.backupConfigure[0].args)),
      [{ enabled: false, intervalHours: 6, keep: 9, folder: null }]);
    bridge.calls.backupConfigure[0].resolve(status());
    await flush();
    assert.deepEqual(panel.frame.toasts, [['Backup folder updated', 'success']]);
  });

  test('with no status known it is read first; a refusal is shown as its own text', async () => {
    const bridge = manualBridge();
    const panel = loadPanel({ desktop: bridge.desktop });
    panel.click('[data-backup-folder]');
    assert.equal(bridge.calls.backupChooseFolder.length, 0);
    bridge.calls.backupStatus[0].resolve(status());
    await flush();
    bridge.calls.backupChooseFolder[0].reject(HOSTILE);
    await flush();
    assert.deepEqual(panel.frame.toasts, [[HOSTILE, 'error']]);
    assert.equal(bridge.calls.backupRun.length, 0);
  });
});

describe('the notification bar\'s backup line', () => {
  test('opens Settings on the backup section', () => {
    const { frame, click } = loadPanel({ desktop: manualBridge().desktop });
    click('[data-open-backup-settings]');
    assert.deepEqual([frame.navigations, frame.sections], [['Settings'], ['data']]);
  });
});
