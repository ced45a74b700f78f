'use strict';

// Every piece of page markup is built by the `html` template and reaches the
// page through its one sink, `putMarkup`, so text from the document or the
// core can reach the screen only escaped. markup-sinks.js reads the scripts;
// this suite proves it on made-up scripts, then runs it on the pages.
const test = require('node:test');
const assert = require('node:assert/strict');
const { addFrameMarkup, createPage, pageValue, readUiFile } = require('./page-context.js');
const { pageScripts } = require('./script-graph.js');
const { markupFaults, markupTextFaults } = require('./markup-sinks.js');

// A made-up frame: `html` and its sink, as app.js declares them.
const FRAME = `const { html, putMarkup } = (() => {
  const html = (strings, ...values) => strings.join('');
  function putMarkup(element, markup, where = 'inside') {
    if (where === 'inside') element.innerHTML = markup;
    else element.insertAdjacentHTML(where, markup);
  }
  return { html, putMarkup };
})();`;

const faultsOf = (source) => markupFaults([{ file: 'frame.js', source: FRAME }, { file: 's.js', source }]).faults;

test('refuses markup that html did not make, however it reaches a sink', () => {
  const refused = [
    // The four that passed the tokenizer this reader replaced.
    ['function f(el, name) { el.innerHTML = name; }',
      'innerHTML outside putMarkup'],
    ['function f(el, name) { el.innerHTML = String(name); }',
      'innerHTML outside putMarkup'],
    ["function f(el, name) { el.insertAdjacentHTML('beforeend', name.trim()); }",
      'insertAdjacentHTML outside putMarkup'],
    ['function f(el, name) { Object.assign(el, { innerHTML: name }); }',
      'innerHTML outside putMarkup'],
    // Other sinks, reached directly.
    ['function f(el) { el.outerHTML = html`<b></b>`; }',
      'outerHTML outside putMarkup'],
    ["function f(el, name) { el['innerHTML'] = name; }",
      'innerHTML outside putMarkup'],
    ["function f(el, name) { Object.defineProperty(el, 'innerHTML', { value: name }); }",
      'innerHTML outside putMarkup'],
    ['function f(frame, name) { frame.srcdoc = name; }',
      'srcdoc outside putMarkup'],
    ['function f(name) { document.write(name); }',
      'document.write outside putMarkup'],
    ["function f(name) { return new DOMParser().parseFromString(name, 'text/html'); }",
      'parseFromString outside putMarkup'],
    ['function f(name) { return document.createRange().createContextualFragment(name); }',
      'createContextualFragment outside putMarkup'],
    ['function f(el, name) { el.setHTMLUnsafe(name); }',
      'setHTMLUnsafe outside putMarkup'],
    // The sink given what html did not make.
    ['function f(el, client) { const name = client.name; putMarkup(el, name); }',
      'putMarkup is given `name`, not html'],
    ['function f(el, client) { putMarkup(el, String(client.name)); }',
      'putMarkup is given `String(client.name)`, not html'],
    ["function f(el, client) { putMarkup(el, client.name.trim(), 'beforeend'); }",
      'putMarkup is given `client.name.trim()`, not html'],
    ["function f(el, client) { putMarkup(el, '<b>' + client.name); }",
      'putMarkup is given `\'<b>\' + client.name`, not html'],
    ['function f(el, client) { putMarkup(el, `<b>${client.name}</b>`); }',
      'putMarkup is given ``<b>${client.name}</b>``, not html'],
    ['function f(el, list) { putMarkup(el, list.join("")); }',
      'putMarkup is given `list.join("")`, not html'],
    ['function f(el, ok, client) { putMarkup(el, ok ? html`<b></b>` : client.name); }',
      'putMarkup is given `ok ? html`<b></b>` : client.name`, not html'],
    ['function f(el) { putMarkup(el); }',
      'putMarkup is given no markup'],
    ['function f(el, list) { putMarkup(el, ...list); }',
      'putMarkup is given spread arguments'],
    ['function make(name) { return name; }\nfunction f(el, name) { putMarkup(el, make(name)); }',
      'putMarkup is given `make(name)`, not html'],
    ['function make(ok) { if (ok) return html`<b></b>`; }\nfunction f(el) { putMarkup(el, make(true)); }',
      'putMarkup is given `make(true)`, not html'],
    ['(() => { const html = (s) => s[0]; putMarkup(document.body, html`<b></b>`); })();',
      'putMarkup is given `html`<b></b>``, not html'],
    // A parameter passed on makes its function a sink whose callers are checked.
    ['function show(el, markup) { putMarkup(el, markup); }\nshow(document.body, location.hash);',
      'show is given `location.hash`, not html'],
    ['function show(el, markup = "") { putMarkup(el, markup); }\nshow(document.body);',
      'putMarkup is given `markup`, not html'],
    ['function fill(el, cells) { putMarkup(el, cells()); }\nfill(document.body, () => location.hash);',
      'fill is given `() => location.hash`, not a function that returns html'],
    // A function that takes markup may not leave the reader's sight.
    ['const sink = putMarkup;',
      'putMarkup, which takes markup, used as a value'],
    ['function show(el, markup) { putMarkup(el, markup); }\nwindow.show = show;',
      'show, which takes markup, used as a value'],
    // html takes a template's own strings, so it is only ever a tag.
    ['function f(name) { return html([name]); }',
      'html used other than as a template tag'],
    ['function f(name) { return html.call(null, [name]); }',
      'html used other than as a template tag'],
    ['function f(names) { return names.map((name) => [name]).map(html); }',
      'html used other than as a template tag'],
    ['const make = html;',
      'html used other than as a template tag'],
  ];
  for (const [source, fault] of refused) {
    assert.deepEqual(faultsOf(source).map((found) => found.replace(/^s\.js:\d+: /, '')), [fault], source);
  }
});

test('allows the sink html values and calls of functions that return them', () => {
  const allowed = [
    'function f(el, name) { putMarkup(el, html`<b>${name}</b>`); }',
    "function f(el, ok) { putMarkup(el, ok ? html`<b></b>` : html`<i></i>`, 'afterend'); }",
    'function item(name) { return html`<li>${name}</li>`; }\nfunction f(el) { putMarkup(el, item("a")); }',
    'const icon = (name) => html`<i>${name}</i>`;\nfunction f(el) { const markup = icon("x"); putMarkup(el, markup); }',
    'const { item } = (() => { function item() { return html`<li></li>`; } return { item }; })();\n'
      + 'putMarkup(document.body, item());',
    'const PAGES = { a: () => html`<a></a>`, b: () => html`<b></b>` };\n'
      + 'function f(el, key) { const draw = Object.hasOwn(PAGES, key) ? PAGES[key] : PAGES.a; putMarkup(el, draw()); }',
    'function show(el, markup = html``) { putMarkup(el, markup); }\n'
      + 'show(document.body);\nshow(document.body, html`<b></b>`);',
    'function fill(el, cells) { putMarkup(el, cells(1)); }\nfunction cell(n) { return html`<td>${n}</td>`; }\n'
      + 'fill(document.body, cell);\nfill(document.body, (n) => cell(n));',
    'function table(cells) { return (el) => putMarkup(el, cells()); }\ntable(() => html`<td></td>`);',
  ];
  for (const source of allowed) assert.deepEqual(faultsOf(source), [], source);
});

const pageFiles = [...new Set(['index.html', 'splash.html'].flatMap(pageScripts))]
  .filter((file) => !['qrcode.js', 'jsQR.js', 'morphdom.js'].includes(file));
const { faults, scripts } = markupFaults(pageFiles.map((file) => ({ file, source: readUiFile(file) })));
const textFaults = markupTextFaults(scripts);

test('every markup sink of the pages is putMarkup, given html markup', () => {
  assert.deepEqual(faults, []);
});

test('putMarkup refuses at run time whatever html did not make', () => {
  const page = addFrameMarkup(createPage());
  const element = `({ innerHTML: '', outerHTML: '', adjacent: [],
    insertAdjacentHTML(where, markup) { this.adjacent.push([where, String(markup)]); } })`;
  const put = (markup, where = 'inside') => pageValue(page,
    `(() => { const element = ${element}; putMarkup(element, ${markup}, '${where}');
      return JSON.stringify([String(element.innerHTML), String(element.outerHTML), element.adjacent]); })()`);
  assert.deepEqual(JSON.parse(put('html`<b>${"<"}</b>`')), ['<b>&lt;</b>', '', []]);
  // 'instead' is a morph of the live element, which the browser suites check.
  assert.deepEqual(JSON.parse(put('html`<b></b>`', 'beforeend')), ['', '', [['beforeend', '<b></b>']]]);
  const text = '"<img src=x onerror=alert(1)>"';
  for (const value of ['"<b>"', 'new String("<b>")', '{ toString: () => "<b>" }',
    'Object.create(Object.getPrototypeOf(html``))',
    // Text marked as markup by calling html itself, or by what its results lead to.
    `html([${text}])`, `html(Object.freeze([${text}]))`,
    `new (html\`\`.constructor)(${text})`,
    `new (Object.getPrototypeOf(html\`\`).constructor)(${text})`]) {
    assert.throws(() => put(value), { name: 'TypeError' }, value);
  }
});

test('markup is written only in html templates', () => {
  assert.deepEqual(textFaults.outsideHtml, []);
});

// Escaping keeps a value inside a quoted attribute only.
test('html templates put values in plain, and attribute values in quotes', () => {
  assert.deepEqual(textFaults.htmlTemplates, []);
});

// Text escaped anywhere else would be carried about escaped, or escaped twice.
test('only html itself calls esc', () => {
  assert.equal(textFaults.escCalls.length, 1, textFaults.escCalls.join('\n'));
  assert.match(textFaults.escCalls[0], /^app\.js:/);
});

test('the text checks see markup, unquoted attributes and esc where they are', () => {
  const found = markupTextFaults(markupFaults([{ file: 's.js', source: [
    "const a = '<b>';", 'const b = `<i class="x">${c}</i>`;', 'const d = html`<p title=${c}>${esc(c)}</p>`;',
    'const ok = html`<p title="${c}">${c}</p>`;',
  ].join('\n') }]).scripts);
  assert.deepEqual(found, {
    outsideHtml: ['s.js:1: markup outside html: <b>', 's.js:2: markup outside html: <i class="x"></i>'],
    htmlTemplates: ['s.js:3: an attribute value without quotes', 's.js:3: esc( inside an html template'],
    escCalls: ['s.js:3'],
  });
});
