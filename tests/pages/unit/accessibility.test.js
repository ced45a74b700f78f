'use strict';

// The text scale and the keyboard shortcuts as the page script runs them:
// stored preferences and their fall-backs, the rounding and bounds of the
// scale, the sidebar hints, and which key presses count as shortcuts. Also a
// check over every style sheet that each font size follows the text scale.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { addFrameMarkup, createPage, pageText, readUiFile, runScripts, uiFiles } = require('./page-context.js');
const { memoryStorage } = require('./workspace-page.js');

class FakeStyle {
  constructor(entries = {}) { this.properties = new Map(Object.entries(entries)); }
  setProperty(name, value) { this.properties.set(name, String(value)); }
  removeProperty(name) { this.properties.delete(name); }
  getPropertyValue(name) { return this.properties.get(name) ?? ''; }
}

class FakeButton {
  constructor(page, attributes = {}) {
    this.dataset = { page };
    this.attributes = new Map(Object.entries(attributes));
  }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  removeAttribute(name) { this.attributes.delete(name); }
}

const SIDEBAR = ['Overview', 'Appointments', 'Calendar', 'Clients', 'Services', 'Employees', 'Waiting list',
  'Reports', 'Settings'];

// Loads accessibility.js into a page whose body, sidebar and scale outputs
// are fakes; `frame` records what the shortcuts asked of the workspace.
function loadAccessibility({ storage = memoryStorage(), bodyStyle = {}, workspace = {} } = {}) {
  const listeners = [];
  const outputs = [{ textContent: '' }, { textContent: '' }];
  const buttons = SIDEBAR.map((name) => new FakeButton(name, { 'aria-keyshortcuts': 'stale' }));
  const navClasses = new Set();
  const nav = {
    classList: { toggle: (name, on) => (on ? navClasses.add(name) : navClasses.delete(name)) },
    querySelectorAll: () => buttons,
  };
  const shell = { hidden: workspace.shellHidden ?? false, closest: () => (workspace.inert ? shell : null) };
  const search = { focused: false, focus() { this.focused = true; } };
  const frame = { navigated: [], opened: 0, scans: 0 };
  const document = {
    body: { style: new FakeStyle(bodyStyle) },
    addEventListener: (type, listener) => listeners.push({ type, listener }),
    getElementById: (id) => ({ nav, search })[id] ?? null,
    querySelector: (selector) => {
      if (selector === '.shell') return shell;
      if (selector === 'dialog[open]') return workspace.dialogOpen ? {} : null;
      return null;
    },
    querySelectorAll: (selector) => (selector === '[data-scale-value]' ? outputs : []),
  };
  const globals = {
    document,
    localStorage: storage,
    esc: (value) => String(value ?? '').replace(/[&<>"']/g, (mark) => `&#${mark.charCodeAt(0)};`),
    workspaceReady: workspace.ready ?? true,
    navigate: (name) => frame.navigated.push(name),
    openAppointment: () => { frame.opened += 1; },
    focusPageHeading: () => frame.navigated.push('its heading'),
  };
  if (workspace.scanner) globals.startCustomerScan = () => { frame.scans += 1; };
  const page = runScripts(addFrameMarkup(createPage(globals)), 'accessibility.js');
  const value = (expression) => pageText(page, expression);
  const press = (key, modifiers = {}) => {
    const event = {
      key, ctrlKey: true, altKey: true, metaKey: false, repeat: false, isComposing: false, altGraph: false,
      ...modifiers,
      prevented: false,
      getModifierState(name) { return name === 'AltGraph' && this.altGraph; },
      preventDefault() { this.prevented = true; },
    };
    listeners.filter(({ type }) => type === 'keydown').forEach(({ listener }) => listener(event));
    return event;
  };
  return { value, storage, document, outputs, buttons, navClasses, search, frame, press };
}

describe('the text scale', () => {
  test('a stored value starts the page at the nearest step of ten from 80 to 140 per cent', () => {
    // [stored text or absent, scale]
    const cases = [
      ['115', 120], ['200', 140], ['abc', 100], ['0', 100], ['85', 90], ['84', 80], ['75', 80],
      ['125', 130], ['140', 140], ['-40', 80], ['', 100], ['Infinity', 100], [undefined, 100],
    ];
    for (const [stored, scale] of cases) {
      const storage = memoryStorage(stored === undefined ? {} : { 'orvane-text-scale': stored });
      const { value, document, outputs } = loadAccessibility({ storage });
      assert.equal(value('interfaceScale'), scale, `stored ${stored}`);
      assert.equal(document.body.style.getPropertyValue('--text-scale'), String(scale / 100), `stored ${stored}`);
      assert.equal(storage.items.get('orvane-text-scale'), String(scale), `stored ${stored}`);
      assert.deepEqual(outputs.map((output) => output.textContent), [`${scale}%`, `${scale}%`]);
    }
  });

  test('setInterfaceScale takes only finite numbers and keeps within the bounds', () => {
    const { value } = loadAccessibility();
    // [argument as page code, scale]
    for (const [argument, scale] of [
      ['115', 120], ['79.9', 80], ['64', 80], ['145', 140], ['104.99', 100], ['NaN', 100],
      ['Infinity', 100], ['"130"', 100], ['undefined', 100], ['null', 100],
    ]) {
      value(`setInterfaceScale(${argument})`);
      assert.equal(value('interfaceScale'), scale, argument);
    }
  });

  test('clears an old zoom from the body and sets only the text scale', () => {
    const { document } = loadAccessibility({ bodyStyle: { zoom: '1.2', '--interface-scale': '1.2', color: 'red' } });
    assert.deepEqual([...document.body.style.properties.keys()].sort(), ['--text-scale', 'color']);
  });

  test('storage that refuses leaves the defaults and never stops the page', () => {
    const { value } = loadAccessibility({ storage: memoryStorage({}, { refuse: true }) });
    assert.equal(value('interfaceScale'), 100);
    assert.equal(value('shortcutsEnabled'), true);
    value('setInterfaceScale(130)');
    assert.equal(value('interfaceScale'), 130);
  });
});

describe('the shortcut switch and the sidebar hints', () => {
  test('only the stored "off" turns the shortcuts off', () => {
    for (const [stored, enabled] of [['off', false], ['on', true], ['OFF', true], ['false', true], [undefined, true]]) {
      const storage = memoryStorage(stored === undefined ? {} : { 'orvane-shortcuts': stored });
      assert.equal(loadAccessibility({ storage }).value('shortcutsEnabled'), enabled, `stored ${stored}`);
    }
  });

  test('each sidebar page has its key hint while the shortcuts are on, none while off', () => {
    const { value, buttons, navClasses } = loadAccessibility();
    assert.equal(value('sidebarShortcutAttributes("Waiting list")'),
      'aria-keyshortcuts="Control+Alt+W Meta+Alt+W"');
    assert.equal(value('sidebarShortcutAttributes("Guide")'), '');
    value('updateSidebarShortcutHints()');
    assert.deepEqual(buttons.map((button) => button.attributes.get('aria-keyshortcuts')),
      ['1', '2', '3', '4', '5', '6', 'W', 'R', 'S'].map((key) => `Control+Alt+${key} Meta+Alt+${key}`));
    assert.equal(navClasses.has('shortcuts-disabled'), false);

    value('shortcutsEnabled = false; updateSidebarShortcutHints()');
    assert.equal(value('sidebarShortcutAttributes("Overview")'), '');
    assert.ok(buttons.every((button) => !button.attributes.has('aria-keyshortcuts')));
    assert.equal(navClasses.has('shortcuts-disabled'), true);
  });

  test('the shortcut list names the first rows as asked and shows every key in a key element', () => {
    const { value } = loadAccessibility();
    const list = value('shortcutList("New booking", "Scan <customer> pass")');
    const rows = [...list.matchAll(/<dt>(.*?)<\/dt><dd>(.*?)<\/dd>/g)]
      .map(([, label, keys]) => [label, [...keys.matchAll(/<kbd>(.*?)<\/kbd>/g)].map(([, key]) => key).join(' ')]);
    assert.deepEqual(rows, [
      ['New booking', 'N'], ['Scan &#60;customer&#62; pass', 'Q'], ['Search appointments', 'F'],
      ['Overview', '1'], ['Appointments', '2'], ['Calendar', '3'], ['Clients', '4'], ['Services', '5'],
      ['Employees', '6'], ['Waiting list', 'W'], ['Reports', 'R'], ['Settings', 'S'],
      ['Larger / smaller text', '+ −'], ['Reset text size', '0'],
    ]);
  });
});

describe('the key handling', () => {
  test('Ctrl or Command with Alt changes the text scale, even with no workspace', () => {
    const { value, press } = loadAccessibility({ workspace: { ready: false, shellHidden: true } });
    // [key, modifiers, scale after]
    for (const [key, modifiers, scale] of [
      ['=', {}, 110], ['+', {}, 120], ['+', { ctrlKey: false, metaKey: true }, 130], ['-', {}, 120],
      ['0', {}, 100], ['-', {}, 90], ['-', {}, 80], ['-', {}, 80], ['0', {}, 100],
    ]) {
      const event = press(key, modifiers);
      assert.equal(value('interfaceScale'), scale, `${key} ${JSON.stringify(modifiers)}`);
      assert.equal(event.prevented, true, key);
    }
  });

  test('a press that is not the plain chord is left alone', () => {
    // [why, key, modifiers]
    for (const [why, key, modifiers] of [
      ['AltGr', '=', { altGraph: true }],
      ['AltGr', '2', { altGraph: true }],
      ['held key', '=', { repeat: true }],
      ['composition', '=', { isComposing: true }],
      ['no Alt', '=', { altKey: false }],
      ['no Ctrl or Command', '=', { ctrlKey: false }],
      ['no shortcut', '7', {}],
      ['no shortcut', 'x', {}],
    ]) {
      const { value, press, frame } = loadAccessibility();
      const event = press(key, modifiers);
      assert.equal(value('interfaceScale'), 100, why);
      assert.deepEqual(frame, { navigated: [], opened: 0, scans: 0 }, why);
      assert.equal(event.prevented, false, why);
    }
  });

  test('page keys open their page, F the search, N and Q the appointment dialog', () => {
    // [key, pages opened and headings focused, in order, dialogs opened, search focused]
    for (const [key, navigated, opened, searched] of [
      ['1', ['Overview', 'its heading'], 0, false], ['6', ['Employees', 'its heading'], 0, false],
      ['W', ['Waiting list', 'its heading'], 0, false], ['r', ['Reports', 'its heading'], 0, false],
      ['S', ['Settings', 'its heading'], 0, false], ['f', ['Appointments'], 0, true],
      ['N', [], 1, false], ['q', [], 1, false],
    ]) {
      const { press, frame, search } = loadAccessibility();
      assert.equal(press(key).prevented, true, key);
      assert.deepEqual(frame, { navigated, opened, scans: 0 }, key);
      assert.equal(search.focused, searched, key);
    }
  });

  test('Q starts the pass scan once the scanner is there', () => {
    const { press, frame } = loadAccessibility({ workspace: { scanner: true } });
    press('q');
    assert.deepEqual(frame, { navigated: [], opened: 1, scans: 1 });
  });

  test('page keys wait for a ready, visible workspace without a dialog and with shortcuts on', () => {
    for (const [why, options] of [
      ['no workspace', { workspace: { ready: false } }],
      ['frame hidden', { workspace: { shellHidden: true } }],
      ['frame inert', { workspace: { inert: true } }],
      ['dialog open', { workspace: { dialogOpen: true } }],
      ['shortcuts off', { storage: memoryStorage({ 'orvane-shortcuts': 'off' }) }],
    ]) {
      const { press, frame } = loadAccessibility(options);
      for (const key of ['2', 'n', 'q', 'f']) assert.equal(press(key).prevented, false, `${why} ${key}`);
      assert.deepEqual(frame, { navigated: [], opened: 0, scans: 0 }, why);
    }
    const off = loadAccessibility({ storage: memoryStorage({ 'orvane-shortcuts': 'off' }) });
    off.press('=');
    assert.equal(off.value('interfaceScale'), 100, 'the size keys are shortcuts too');
  });
});

// Every font size, in every sheet, is its pixel size times the text scale.
const SCALED_FONT_SIZE = /^calc\(.+\*\s*var\(--text-scale(?:\s*,\s*1)?\)\)$/;

// The font sizes of a sheet that do not follow the text scale, as
// "line: declaration"; the shorthand may only inherit.
function unscaledFontSizes(css) {
  const withoutComments = css.replace(/\/\*[\s\S]*?\*\//g, (comment) => comment.replace(/[^\n]/g, ' '));
  const faults = [];
  for (const match of withoutComments.matchAll(/(?<![\w-])font(-size)?\s*:\s*([^;}]+)/g)) {
    const [declaration, isSize, value] = match;
    const fine = isSize ? SCALED_FONT_SIZE.test(value.trim()) : /^(inherit|unset|initial)$/.test(value.trim());
    if (!fine) {
      const line = withoutComments.slice(0, match.index).split('\n').length;
      faults.push(`${line}: ${declaration.trim()}`);
    }
  }
  return faults;
}

describe('the style sheets', () => {
  test('the check finds a fixed font size and a sized shorthand', () => {
    const sheet = [
      '.a { font-size: calc(14px * var(--text-scale)); }',
      '.b { font-size: 14px; }',
      '/* font-size: 12px; in a comment */',
      '.c { font: 600 13px/1.4 sans-serif; font: inherit; }',
      '.d { font-size: calc(clamp(30px, 2vw, 36px) * var(--text-scale, 1)); font-size: 1.2em }',
      '.e { font-family: serif; font-weight: 600; --font-size-base: 3px; }',
    ].join('\n');
    assert.deepEqual(unscaledFontSizes(sheet),
      ['2: font-size: 14px', '4: font: 600 13px/1.4 sans-serif', '5: font-size: 1.2em']);
  });

  test('every font size of every sheet multiplies the text scale', () => {
    const sheets = uiFiles().filter((file) => file.endsWith('.css'));
    assert.ok(sheets.includes('styles.css'));
    for (const sheet of sheets) {
      assert.deepEqual(unscaledFontSizes(readUiFile(sheet)), [], sheet);
    }
  });
});
