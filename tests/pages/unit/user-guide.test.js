'use strict';

// The user guide as the page runs it: its fifteen topics, the section's
// markup (escaped, every topic closed, the destination buttons), the search
// over a stand-in of the drawn section, and the topic buttons.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { addFrameMarkup, createPage, pageText, pageValue, runScripts, shellDocument } = require('./page-context.js');
const { descendants, hasClasses, parseHtml, textOf } = require('./html-outline.js');

// Just enough of an element for the guide's listeners: attributes and
// classes from the parsed markup, `hidden` and `open` as properties, and the
// two kinds of selector the guide asks for ([attribute] and .class).
class GuideElement {
  constructor(node, parent) {
    this.tag = node.tag;
    this.attributes = node.attributes;
    this.parent = parent;
    this.hidden = 'hidden' in node.attributes;
    this.open = 'open' in node.attributes;
    this.ownText = '';
    this.children = node.children.filter((child) => typeof child === 'object')
      .map((child) => new GuideElement(child, this));
    this.dataset = Object.fromEntries(Object.entries(node.attributes)
      .filter(([name]) => name.startsWith('data-'))
      .map(([name, value]) => [name.slice(5).replace(/-([a-z])/g, (_, letter) => letter.toUpperCase()), value]));
  }

  set textContent(text) { this.children = []; this.ownText = String(text); }
  get textContent() { return this.ownText; }

  matches(selector) {
    if (selector.startsWith('.')) return (this.attributes.class ?? '').split(/\s+/).includes(selector.slice(1));
    if (selector.startsWith('[') && selector.endsWith(']')) return selector.slice(1, -1) in this.attributes;
    throw new Error(`The stand-in does not read the selector ${selector}`);
  }

  closest(selector) {
    for (let element = this; element; element = element.parent) if (element.matches(selector)) return element;
    return null;
  }

  querySelectorAll(selector) {
    return this.children.flatMap((child) =>
      [...(child.matches(selector) ? [child] : []), ...child.querySelectorAll(selector)]);
  }

  querySelector(selector) {
    return this.querySelectorAll(selector)[0] ?? null;
  }
}

// The guide's script on a page of its own, with the frame's real esc, icons
// that name themselves, and navigate and selectSettingsSection recorded.
function loadGuide() {
  const frame = runScripts(createPage({ document: shellDocument() }), 'preferences.js', 'icons.js', 'typed-date-fields.js', 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'app.js');
  const listeners = {};
  const calls = [];
  const page = addFrameMarkup(createPage({
    // No guide drawn before: each drawing is a new opening.
    document: {
      addEventListener: (type, listener) => { (listeners[type] ??= []).push(listener); },
      querySelector: () => null,
    },
    Element: GuideElement,
    esc: pageValue(frame, 'esc'),
    navigate: (name) => calls.push(['navigate', name]),
    selectSettingsSection: (key) => calls.push(['selectSettingsSection', key]),
  }));
  pageValue(page, 'globalThis.uiIcon = (name) => html`<svg class="line-icon" data-icon="${name}"></svg>`');
  runScripts(page, 'user-guide.js');
  const dispatch = (type, target) => listeners[type].forEach((listener) => listener({ type, target }));
  return {
    // Copied into this realm, so that deepEqual compares plain values.
    topics: JSON.parse(JSON.stringify(pageValue(page, 'userGuideTopics'))),
    frozen: pageValue(page, `Object.isFrozen(userGuideTopics)
      && userGuideTopics.every((topic) => Object.isFrozen(topic) && Object.isFrozen(topic.steps))`),
    markup: () => pageText(page, 'userGuideSettings()'),
    esc: pageValue(frame, 'esc'),
    dispatch,
    calls,
  };
}

const guide = loadGuide();

// The section drawn as the page draws it, as a tree of stand-in elements.
function drawnSection() {
  const [section] = parseHtml(guide.markup()).children.filter((child) => typeof child === 'object');
  return new GuideElement(section, null);
}

describe('the topics', () => {
  test('are the fifteen of the guide, in order, with their step counts, remarks and destinations', () => {
    const expected = [
      ['setup', 'Set up your business', 3, true, 'setting', 'business'],
      ['services', 'Register services and set prices', 4, true, 'page', 'Services'],
      ['employees', 'Register employees and roles', 4, false, 'page', 'Employees'],
      ['availability', 'Set employee availability', 4, true, 'page', 'Employees'],
      ['booking', 'Create and edit appointments', 4, true, 'page', 'Appointments'],
      ['status', 'Change a booking status', 5, true, 'page', 'Appointments'],
      ['calendar', 'Explore the calendar', 5, true, 'page', 'Calendar'],
      ['customers', 'Manage customers and booking history', 4, true, 'page', 'Clients'],
      ['qr', 'Generate print and scan QR passes', 4, true, 'page', 'Clients'],
      ['waiting', 'Use the waiting list', 4, true, 'page', 'Waiting list'],
      ['overview', 'Read bookings and earnings', 4, true, 'page', 'Overview'],
      ['reports', 'Download monthly and yearly reports', 3, true, 'page', 'Reports'],
      ['backups', 'Back up and restore your data', 4, true, 'setting', 'data'],
      ['personalize', 'Change appearance language and text size', 4, true, 'setting', 'reading'],
      ['help', 'Troubleshoot common problems', 4, true, 'setting', 'guide'],
    ];
    assert.deepEqual(guide.topics.map((topic) => [topic.id, topic.title, topic.steps.length, Boolean(topic.note),
      topic.page ? 'page' : 'setting', topic.page ?? topic.setting]), expected);
    for (const topic of guide.topics) {
      assert.ok(!(topic.page && topic.setting), `${topic.id} has one destination`);
      assert.ok(topic.summary && topic.icon, topic.id);
      assert.ok(topic.steps.every((step) => /^\S.*[.!?]$/.test(step)), `${topic.id}: each step is a sentence`);
    }
  });

  test('are constant: the list and each record refuse changes', () => {
    assert.equal(guide.frozen, true);
  });
});

describe('the section', () => {
  const root = parseHtml(guide.markup());
  const elements = descendants(root);
  const topicElements = elements.filter((element) => 'data-guide-topic' in element.attributes);

  test('is the userguide section with every topic closed and the count of all fifteen', () => {
    const section = elements[0];
    assert.equal(section.tag, 'section');
    assert.ok(hasClasses(section, 'panel', 'settings-panel', 'user-guide'));
    assert.equal(section.attributes['data-settings-section'], 'userguide');
    assert.deepEqual(topicElements.map((element) => element.attributes['data-guide-topic']),
      guide.topics.map((topic) => topic.id));
    assert.ok(topicElements.every((element) => element.tag === 'details' && !('open' in element.attributes)));
    const results = elements.find((element) => 'data-guide-results' in element.attributes);
    assert.deepEqual([textOf(results), results.attributes.role], ['15 topics', 'status']);
    const empty = elements.find((element) => 'data-guide-empty' in element.attributes);
    assert.ok('hidden' in empty.attributes);
    assert.equal(textOf(empty), 'No matching topics. Try “booking”, “customer” or “backup”.');
    const search = elements.find((element) => 'data-guide-search' in element.attributes);
    assert.deepEqual([search.attributes.type, search.attributes.autocomplete, search.attributes['aria-controls']],
      ['search', 'off', 'user-guide-topics']);
    assert.ok(elements.some((element) => element.attributes.id === 'user-guide-topics'));
  });

  test('shows each topic\'s icon, title, summary, steps and remark, with "Good to know" only where there is one', () => {
    for (const [index, topic] of guide.topics.entries()) {
      const parts = descendants(topicElements[index]);
      const icon = parts.find((element) => hasClasses(element, 'guide-topic-icon'));
      assert.deepEqual([icon.attributes['aria-hidden'], icon.children[0].attributes['data-icon']], ['true', topic.icon]);
      const summary = parts.find((element) => element.tag === 'summary');
      assert.equal(textOf(summary.children.find((child) => child.tag === 'span' && hasClasses(child, 'guide-topic-text'))),
        `${topic.title}${topic.summary}`);
      assert.deepEqual(parts.filter((element) => element.tag === 'li').map(textOf), topic.steps);
      const note = parts.find((element) => hasClasses(element, 'guide-topic-note'));
      assert.equal(note ? textOf(note) : null, topic.note ? `Good to know ${topic.note}` : null, topic.id);
    }
  });

  test('gives each topic a button to its page or its settings section, labelled by the destination', () => {
    const buttons = topicElements.map((element) =>
      descendants(element).find((part) => part.tag === 'button'));
    assert.deepEqual(buttons.map((button) => [textOf(button),
      button.attributes['data-guide-page'] ?? null, button.attributes['data-guide-setting'] ?? null]), [
      ['Open Shop profile →', null, 'business'],
      ['Open Services →', 'Services', null],
      ['Open Employees →', 'Employees', null],
      ['Open Employees →', 'Employees', null],
      ['Open Appointments →', 'Appointments', null],
      ['Open Appointments →', 'Appointments', null],
      ['Open Calendar →', 'Calendar', null],
      ['Open Clients →', 'Clients', null],
      ['Open Clients →', 'Clients', null],
      ['Open Waiting list →', 'Waiting list', null],
      ['Open Overview →', 'Overview', null],
      ['Open Reports →', 'Reports', null],
      ['Open Backups & recovery →', null, 'data'],
      ['Open Text size & shortcuts →', null, 'reading'],
      ['Open Getting started →', null, 'guide'],
    ]);
  });

  test('puts every text in escaped: no bare ampersand, each text as esc writes it', () => {
    const markup = guide.markup();
    assert.doesNotMatch(markup, /&(?!amp;|lt;|gt;|quot;|#39;)/);
    const texts = guide.topics.flatMap((topic) => [topic.title, topic.summary, ...topic.steps, topic.note ?? '']);
    assert.ok(texts.some((text) => /[&<>"']/.test(text)), 'some text needs escaping');
    for (const text of texts) assert.ok(markup.includes(guide.esc(text)), text);
  });
});

describe('the search', () => {
  const ALL = guide.topics.map((topic) => topic.id);
  const section = drawnSection();
  const input = section.querySelector('[data-guide-search]');
  const shown = () => section.querySelectorAll('[data-guide-topic]')
    .filter((topic) => !topic.hidden).map((topic) => topic.dataset.guideTopic);
  const state = () => ({
    shown: shown(),
    results: section.querySelector('[data-guide-results]').textContent,
    empty: !section.querySelector('[data-guide-empty]').hidden,
  });
  const type = (value) => {
    input.value = value;
    guide.dispatch('input', input);
    return state();
  };

  test('keeps the topics holding every word, in any order and letter case, partial words too', () => {
    for (const [value, ids, results] of [
      ['qr', ['booking', 'customers', 'qr', 'help'], '4 topics found'],
      ['  QR ', ['booking', 'customers', 'qr', 'help'], '4 topics found'],
      ['backup', ['backups', 'help'], '2 topics found'],
      ['backup restore', ['backups'], '1 topic found'],
      ['RESTORE\tbackup', ['backups'], '1 topic found'],
      ['qr backup', ['help'], '1 topic found'],
      ['pric', ['services', 'booking', 'waiting', 'overview', 'help'], '5 topics found'],
      // The remark is searched: the status topic names the calendar only there.
      ['calendar faded', ['status', 'calendar'], '2 topics found'],
    ]) {
      assert.deepEqual(type(value), { shown: ids, results, empty: false }, value);
    }
  });

  test('with no topic holding both words reads 0 topics found and shows the empty message', () => {
    assert.deepEqual(type('zebra qr'), { shown: [], results: '0 topics found', empty: true });
  });

  test('cleared, or only blanks, shows every topic again with the count of all and no empty message', () => {
    type('zebra');
    assert.deepEqual(type(''), { shown: ALL, results: '15 topics', empty: false });
    type('zebra');
    assert.deepEqual(type(' \t '), { shown: ALL, results: '15 topics', empty: false });
  });

  test('never opens or closes a topic', () => {
    const topics = section.querySelectorAll('[data-guide-topic]');
    topics[4].open = true;
    type('qr');
    type('zebra');
    type('');
    assert.deepEqual(topics.map((topic) => topic.open), ALL.map((_, index) => index === 4));
  });

  test('answers only its own field', () => {
    type('');
    const other = new GuideElement({ tag: 'input', attributes: { id: 'search' }, children: [] }, section);
    other.value = 'zebra';
    guide.dispatch('input', other);
    assert.deepEqual(state(), { shown: ALL, results: '15 topics', empty: false });
  });
});

describe('the topic buttons', () => {
  test('open the page, or select the settings section, of their topic; other clicks do nothing', () => {
    const section = drawnSection();
    const button = (id) => section.querySelectorAll('[data-guide-topic]')
      .find((topic) => topic.dataset.guideTopic === id).querySelector('.text-button');
    guide.calls.length = 0;
    for (const id of ['waiting', 'help', 'backups', 'services']) guide.dispatch('click', button(id));
    guide.dispatch('click', section.querySelector('[data-guide-search]'));
    guide.dispatch('click', section);
    assert.deepEqual(guide.calls, [
      ['navigate', 'Waiting list'],
      ['selectSettingsSection', 'guide'],
      ['selectSettingsSection', 'data'],
      ['navigate', 'Services'],
    ]);
  });
});
