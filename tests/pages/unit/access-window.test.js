'use strict';

// The window frame script's own logic: which frame classes setAccessWindow
// sets, what it asks of the native side and how it falls back, and the
// controls it builds at load. Presses and clicks on the real page are the
// browser suite's (access-window.test.mjs).

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { addFrameMarkup, createPage, pageValue, runScripts } = require('./page-context.js');
const { byTag, elementsOf, parseHtml } = require('./html-outline.js');

const FRAME_CLASSES = ['access-borderless', 'native-access-frame', 'native-workspace-frame'];

class FakeClassList {
  constructor() { this.names = new Set(); }
  add(...names) { names.forEach((name) => this.names.add(name)); }
  remove(...names) { names.forEach((name) => this.names.delete(name)); }
  contains(name) { return this.names.has(name); }
  toggle(name, force) {
    const on = force === undefined ? !this.names.has(name) : Boolean(force);
    if (on) this.names.add(name); else this.names.delete(name);
    return on;
  }
}

class FakeElement {
  constructor(tag) {
    this.tag = tag;
    this.className = '';
    this.attributes = {};
    this.innerHTML = '';
    this.children = [];
    this.listeners = [];
    this.classList = new FakeClassList();
  }
  // As in a document, markup put in reads back as text.
  get innerHTML() { return this.markup; }
  set innerHTML(markup) { this.markup = String(markup); }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  addEventListener(type) { this.listeners.push(type); }
  append(...nodes) { this.children.push(...nodes); }
}

// Just enough of a document for the script's load: a body to append to and
// the surfaces it binds, which the fake page does not have.
function fakeDocument() {
  const created = [];
  return {
    created,
    body: new FakeElement('body'),
    createElement(tag) {
      const element = new FakeElement(tag);
      created.push(element);
      return element;
    },
    getElementById: () => null,
    querySelector: () => null,
  };
}

// A host whose invoke answers with `answer(name, args)` and records calls.
function fakeHost(answer = () => Promise.resolve(null)) {
  const calls = [];
  return {
    calls,
    host: {
      core: {
        invoke(name, args) {
          calls.push([name, args]);
          return answer(name, args);
        },
      },
    },
  };
}

function loadFrame({ host } = {}) {
  const document = fakeDocument();
  const globals = host ? { document, __ORVANE__: host } : { document };
  const page = runScripts(addFrameMarkup(createPage(globals)), 'desktop-bridge.js', 'access-window.js');
  const setAccessWindow = (borderless) => pageValue(page, 'setAccessWindow')(borderless);
  const frameClasses = () => FRAME_CLASSES.filter((name) => document.body.classList.contains(name));
  return { document, setAccessWindow, frameClasses };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

describe('access window in a plain browser', () => {
  test('builds nothing at load', () => {
    const { document } = loadFrame();
    assert.equal(document.created.length, 0);
    assert.equal(document.body.children.length, 0);
  });

  test('setAccessWindow switches only the access-borderless class', () => {
    const { setAccessWindow, frameClasses } = loadFrame();
    setAccessWindow(true);
    assert.deepEqual(frameClasses(), ['access-borderless']);
    setAccessWindow(false);
    assert.deepEqual(frameClasses(), []);
  });
});

describe('access window on the desktop', () => {
  const FRAMES = [
    [true, ['access-borderless', 'native-access-frame']],
    [false, ['native-workspace-frame']],
  ];

  for (const [borderless, classes] of FRAMES) {
    test(`setAccessWindow(${borderless}) sets ${classes} and asks for a frameless window`, () => {
      const { host, calls } = fakeHost();
      const { setAccessWindow, frameClasses } = loadFrame({ host });
      // Start from the other frame, so every class has to change.
      setAccessWindow(!borderless);
      calls.length = 0;
      setAccessWindow(borderless);
      assert.deepEqual(frameClasses(), classes);
      assert.deepEqual(JSON.parse(JSON.stringify(calls)),
        [['set_access_window', { borderless: true }]]);
    });

    test(`a refused setAccessWindow(${borderless}) drops the in-page controls`, async () => {
      const { host } = fakeHost(() => Promise.reject('The window manager refused.'));
      const { setAccessWindow, frameClasses } = loadFrame({ host });
      setAccessWindow(borderless);
      await settle();
      assert.deepEqual(frameClasses(), borderless ? ['access-borderless'] : []);
    });
  }

  test('a late refusal of an earlier request leaves the newer frame in place', async () => {
    const answers = [];
    const { host } =
      fakeHost(() => new Promise((resolve, reject) => answers.push({ resolve, reject })));
    const { setAccessWindow, frameClasses } = loadFrame({ host });
    setAccessWindow(true);
    setAccessWindow(false);
    answers[0].reject('refused');
    answers[1].resolve(null);
    await settle();
    assert.deepEqual(frameClasses(), ['native-workspace-frame']);
  });

  test('sends nothing at load', () => {
    const { host, calls } = fakeHost();
    loadFrame({ host });
    assert.equal(calls.length, 0);
  });
});

describe('window controls built at load', () => {
  const BUTTONS = [
    ['minimize', 'Minimize window'],
    ['maximize', 'Maximize or restore window'],
    ['close', 'Close window'],
  ];

  function built() {
    const { host } = fakeHost();
    return loadFrame({ host }).document.body.children;
  }

  test('appends the access bar, the workspace controls and the drag strip to the body', () => {
    const [bar, controls, strip, ...rest] = built();
    assert.equal(rest.length, 0);
    assert.equal(bar.className, 'access-window-bar');
    assert.equal(controls.className, 'workspace-window-controls');
    assert.equal(strip.className, 'workspace-drag-strip');
    assert.equal(strip.innerHTML, '');
    for (const set of [bar, controls]) {
      assert.equal(set.attributes['aria-label'], 'Window controls');
    }
    // The access bar is also a title bar; the workspace has its strip for that.
    assert.deepEqual(bar.listeners.sort(), ['click', 'mousedown', 'pointerdown']);
    assert.deepEqual(controls.listeners, ['click']);
    assert.deepEqual(strip.listeners.sort(), ['mousedown', 'pointerdown']);
  });

  test('each set holds the three buttons in order, labelled and titled alike', () => {
    const [bar, controls] = built();
    for (const set of [bar, controls]) {
      const buttons = elementsOf(parseHtml(set.innerHTML));
      assert.deepEqual(
        buttons.map(({ tag, attributes: a }) =>
          [tag, a.type, a['data-access-window'], a['aria-label'], a.title]),
        BUTTONS.map(([action, label]) => ['button', 'button', action, label, label]));
      for (const button of buttons) {
        const icon = byTag(button, 'svg');
        assert.deepEqual([icon.attributes.width, icon.attributes.height], ['16', '16']);
        assert.equal(icon.attributes['aria-hidden'], 'true');
      }
    }
  });
});
