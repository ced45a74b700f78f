'use strict';

// The interface languages as the page loads them: every pack complete, a
// malformed pack stopping the script with its code, the stored choices and
// their fallbacks, and the walk over a small stand-in page (blanks kept,
// users' texts and option values left English).

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { addFrameMarkup, createPage, pageText, pageValue, readUiFile, runScripts } = require('./page-context.js');

const KEY_COUNT = 112;
const CODES = ['en', 'es', 'fr', 'de', 'pt', 'ar', 'hi', 'zh', 'si', 'ta', 'bn', 'ur', 'ru', 'ja', 'ko', 'it', 'tr',
  'id', 'vi', 'th', 'nl', 'pl', 'fa', 'sw'];

// Just enough of the DOM for the walk: elements with attributes and
// children, text nodes with data.
class StubNode {
  constructor(parent) {
    this.nextSibling = null;
    if (parent) parent.append(this);
  }
}

class StubText extends StubNode {
  constructor(parent, data) {
    super(parent);
    this.nodeType = 3;
    this.data = data;
  }
}

class StubElement extends StubNode {
  constructor(parent, tag, attributes = {}) {
    super(parent);
    this.nodeType = 1;
    this.tagName = tag.toUpperCase();
    this.attributes = new Map(Object.entries(attributes));
    this.firstChild = null;
    this.lastChild = null;
  }

  append(child) {
    if (this.lastChild) this.lastChild.nextSibling = child;
    else this.firstChild = child;
    this.lastChild = child;
  }

  get id() { return this.getAttribute('id') ?? ''; }
  get classList() {
    const names = (this.getAttribute('class') ?? '').split(/\s+/);
    return { contains: (name) => names.includes(name) };
  }
  // An option without a value attribute reads its text, as in a browser.
  get value() { return this.getAttribute('value') ?? (this.firstChild?.data ?? '').trim(); }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  hasAttribute(name) { return this.attributes.has(name); }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
}

function stubStorage(entries = {}) {
  const stored = new Map(Object.entries(entries));
  return {
    stored,
    getItem: (key) => (stored.has(key) ? stored.get(key) : null),
    setItem: (key, value) => stored.set(key, String(value)),
  };
}

function loadLanguages({ storage = stubStorage(), packs = null } = {}) {
  const root = new StubElement(null, 'html');
  const body = new StubElement(null, 'body');
  const listeners = [];
  const page = createPage({
    localStorage: storage,
    queueMicrotask,
    HTMLSelectElement: StubElement,
    esc: (text) => String(text),
    document: { documentElement: root, body, addEventListener: (type, listener) => listeners.push(listener) },
  });
  addFrameMarkup(page);
  runScripts(page, 'language-packs.js');
  if (packs) packs(page);
  runScripts(page, 'languages.js');
  const change = (id, value) => listeners.forEach((listener) =>
    listener({ target: new StubElement(null, 'select', { id, value }) }));
  return { value: (expression) => pageValue(page, expression), text: (expression) => pageText(page, expression), root, body,
    storage, change };
}

describe('the language tables', () => {
  const { value } = loadLanguages();

  test('list the 24 languages in their order, the base eight first', () => {
    assert.deepEqual([...value('Object.keys(interfaceLanguages)')], CODES);
    assert.equal(value('interfaceLanguages.ar'), 'العربية');
    assert.equal(value('interfaceLanguages.sw'), 'Kiswahili');
  });

  test('the base table has every key and a non-empty cell for each of its seven languages', () => {
    const rows = value('languageRows');
    assert.equal(rows.length, KEY_COUNT);
    for (const row of rows) {
      const cells = row.split('|');
      assert.equal(cells.length, 8, row);
      assert.ok(cells.every((cell) => cell.trim() === cell && cell), row);
    }
    assert.equal(new Set(rows.map((row) => row.split('|')[0])).size, KEY_COUNT);
  });

  test('every further pack has one non-empty cell per key, and every language its labels', () => {
    const packs = value('additionalLanguageRows');
    assert.deepEqual(Object.keys(packs), CODES.slice(8));
    for (const [code, text] of Object.entries(packs)) {
      const cells = text.split('\n').map((line) => line.trim()).filter(Boolean).flatMap((line) => line.split('|'));
      assert.equal(cells.length, KEY_COUNT, code);
      assert.ok(cells.every((cell) => cell.trim()), code);
    }
    for (const table of ['backupSectionLabels', 'directionLabels', 'employeeLabels']) {
      assert.deepEqual(Object.keys(value(table)), CODES.slice(1), table);
    }
    for (const labels of Object.values(value('directionLabels'))) assert.equal(labels.length, 4);
    const labels = ['backupSectionLabels', 'directionLabels', 'employeeLabels']
      .flatMap((table) => Object.values(value(table)).flat());
    assert.ok(labels.every((label) => typeof label === 'string' && label.trim() === label && label), 'a label is empty');
  });
});

describe('a malformed pack', () => {
  const breakPack = (change) => (page) => pageValue(page, `additionalLanguageRows.ja = ${change}`);
  for (const [name, change] of [
    ['one cell too many', 'additionalLanguageRows.ja + "|余分"'],
    ['one cell too few', 'additionalLanguageRows.ja.trim().replace(/\\|[^|]*$/, "")'],
    ['an empty cell', 'additionalLanguageRows.ja.replace("|", "||").replace(/\\|[^|]*$/, "")'],
    ['no pack at all', 'undefined'],
  ]) {
    test(`with ${name} stops the script naming its code`, () => {
      assert.throws(() => loadLanguages({ packs: breakPack(change) }),
        { message: 'Invalid interface language pack: ja' });
    });
  }
});

describe('the stored choices', () => {
  const cases = [
    [{}, 'en', 'auto', 'ltr'],
    [{ 'orvane-language': 'de' }, 'de', 'auto', 'ltr'],
    [{ 'orvane-language': 'fa' }, 'fa', 'auto', 'rtl'],
    [{ 'orvane-language': 'xx', 'orvane-direction': 'sideways' }, 'en', 'auto', 'ltr'],
    [{ 'orvane-language': 'toString', 'orvane-direction': 'rtl' }, 'en', 'rtl', 'rtl'],
    [{ 'orvane-language': 'ar', 'orvane-direction': 'ltr' }, 'ar', 'ltr', 'ltr'],
  ];
  for (const [stored, language, direction, dir] of cases) {
    test(`${JSON.stringify(stored)} starts in ${language}, ${direction} (${dir})`, () => {
      const { value, root } = loadLanguages({ storage: stubStorage(stored) });
      assert.equal(value('interfaceLanguage'), language);
      assert.equal(value('interfaceDirection'), direction);
      assert.equal(root.getAttribute('lang'), language);
      assert.equal(root.getAttribute('dir'), dir);
    });
  }

  test('unreadable and unwritable storage starts in English and still takes a choice', () => {
    const failing = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
    const { value, root, change } = loadLanguages({ storage: failing });
    assert.equal(value('interfaceLanguage'), 'en');
    change('interface-language', 'ur');
    assert.equal(value('interfaceLanguage'), 'ur');
    assert.equal(root.getAttribute('dir'), 'rtl');
  });

  test('a choice is stored; unknown codes and directions are ignored', () => {
    const { value, storage, change, root } = loadLanguages();
    change('interface-language', 'klingon');
    value('setInterfaceDirection("diagonal")');
    assert.deepEqual([...storage.stored], []);
    change('interface-language', 'de');
    change('interface-direction', 'rtl');
    assert.deepEqual(Object.fromEntries(storage.stored), { 'orvane-language': 'de', 'orvane-direction': 'rtl' });
    assert.equal(root.getAttribute('dir'), 'rtl');
    value('setInterfaceDirection("auto")');
    assert.equal(root.getAttribute('dir'), 'ltr');
  });
});

describe('the walk', () => {
  // A button, a client named "Cancel" in a table cell with a status badge
  // beside it, a status choice without values, a card, a place marked not
  // to be translated and a search field.
  function stubPage(body) {
    const button = new StubElement(body, 'button', { title: 'Close' });
    const label = new StubText(button, ' Cancel ');
    const cell = new StubElement(new StubElement(body, 'tr'), 'td');
    const client = new StubText(cell, 'Cancel');
    const badge = new StubText(new StubElement(cell, 'span', { class: 'badge confirmed' }), 'Confirmed');
    const select = new StubElement(body, 'select');
    const option = new StubElement(select, 'option');
    const optionText = new StubText(option, 'No-show');
    const card = new StubElement(body, 'article', { class: 'card' });
    const cardText = new StubText(card, 'Pending');
    const cardButton = new StubText(new StubElement(card, 'button'), 'Close');
    const kept = new StubElement(body, 'p', { translate: 'no', 'aria-label': 'Cancel' });
    const keptText = new StubText(kept, 'Cancel');
    const search = new StubElement(body, 'input', { placeholder: 'Service name' });
    return { button, label, client, badge, option, optionText, cardText, cardButton, kept, keptText, search };
  }

  test('translates the page texts with their blanks and leaves users\' texts and values alone', () => {
    const { value, body } = loadLanguages({ storage: stubStorage({ 'orvane-language': 'de' }) });
    const nodes = stubPage(body);
    value('localizeInterface()');
    assert.equal(nodes.label.data, ' Abbrechen ');
    assert.equal(nodes.button.getAttribute('title'), 'Schließen');
    assert.equal(nodes.client.data, 'Cancel');
    assert.equal(nodes.badge.data, 'Bestätigt');
    assert.equal(nodes.optionText.data, 'Nicht erschienen');
    assert.equal(nodes.option.getAttribute('value'), 'No-show');
    assert.equal(nodes.cardText.data, 'Pending');
    assert.equal(nodes.cardButton.data, 'Schließen');
    assert.equal(nodes.keptText.data, 'Cancel');
    assert.equal(nodes.kept.getAttribute('aria-label'), 'Cancel');
    assert.equal(nodes.search.getAttribute('placeholder'), 'Name der Leistung');
  });

  test('leaves every place of users\' texts in English, and translates the status badges in cells', () => {
    const { value, body } = loadLanguages({ storage: stubStorage({ 'orvane-language': 'de' }) });
    const places = [
      ['a', { class: 'brand' }], ['strong', { id: 'business-label' }], ['div', { class: 'workspace-card' }],
      ['button', { id: 'settings-shortcut' }], ['button', { class: 'calendar-booking' }], ['ul', { id: 'notice-list' }],
      ['p', { id: 'customer-scan-status' }], ['select', { id: 'service-select' }], ['select', { id: 'staff-select' }],
      ['textarea', {}], ['kbd', {}], ['script', {}], ['style', {}], ['canvas', {}], ['div', { translate: 'no' }],
      ['td', {}], ['div', { class: 'record card' }],
    ];
    const kept = places.map(([tag, attributes]) => {
      const inner = new StubElement(new StubElement(body, tag, attributes), 'span');
      return [`${tag} ${JSON.stringify(attributes)}`, new StubText(inner, 'Service')];
    });
    const cell = new StubElement(new StubElement(body, 'tr'), 'td');
    const quick = new StubText(new StubElement(new StubElement(cell, 'select', { class: 'quick-status' }), 'option',
      { value: 'Pending' }), 'Pending');
    value('localizeInterface()');
    for (const [place, node] of kept) assert.equal(node.data, 'Service', place);
    assert.equal(quick.data, 'Ausstehend');
  });

  test('follows page changes and a change of language back to English', () => {
    const { value, body, change } = loadLanguages({ storage: stubStorage({ 'orvane-language': 'fr' }) });
    const nodes = stubPage(body);
    value('localizeInterface()');
    assert.equal(nodes.label.data, ' Annuler ');
    nodes.label.data = 'Cancel';
    nodes.optionText.data = 'Status';
    value('localizeInterface()');
    assert.deepEqual([nodes.label.data, nodes.optionText.data], ['Annuler', 'Statut']);
    change('interface-language', 'en');
    assert.deepEqual([nodes.label.data, nodes.optionText.data, nodes.badge.data], ['Cancel', 'Status', 'Confirmed']);
    assert.equal(nodes.search.getAttribute('placeholder'), 'Service name');
    assert.equal(nodes.option.getAttribute('value'), 'No-show');
  });

  test('the extra entries follow their keys and label tables', () => {
    const { value, body } = loadLanguages({ storage: stubStorage({ 'orvane-language': 'ja' }) });
    const texts = ['STATUS', 'Status', 'Scan with QR scanner', 'Scan customer QR pass', 'Employees',
      'Right to left (RTL)', 'Keep a copy of your workspace', 'Not a key']
      .map((text) => new StubText(new StubElement(body, 'p'), text));
    value('localizeInterface()');
    const [heading, status, scanWith, scan, employees, rtl, backup, other] = texts.map((node) => node.data);
    assert.equal(heading, status);
    assert.equal(scanWith, scan);
    assert.equal(employees, value('employeeLabels.ja'));
    assert.equal(rtl, value('directionLabels.ja[3]'));
    assert.equal(backup, value('backupSectionLabels.ja'));
    assert.equal(other, 'Not a key');
  });
});

test('the Language panel lists every language by name and marks its choice not to be translated', () => {
  const { text } = loadLanguages({ storage: stubStorage({ 'orvane-language': 'ko', 'orvane-direction': 'rtl' }) });
  const markup = text('languageSettings()');
  assert.match(markup, /<select id="interface-language"[^>]* translate="no"/);
  assert.match(markup, /<option value="ko" selected>한국어<\/option>/);
  assert.equal(markup.match(/<option value="[a-z]{2}"/g).length, CODES.length);
  assert.match(markup, /<option value="rtl" selected>Right to left \(RTL\)<\/option>/);
  for (const text of ['LANGUAGE', 'Interface language', 'Layout direction',
    'English fallback remains for untranslated descriptions and messages.',
    'Flip the workspace layout independently of its language. This preference stays on this device.']) {
    assert.ok(markup.includes(`>${text}<`), text);
  }
  assert.ok(!readUiFile('languages.js').includes('innerHTML'));
});
