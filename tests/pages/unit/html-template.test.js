'use strict';

// The frame's `html` template, run as the page runs it: every value put in is
// escaped as `esc` escapes it, unless it is markup that `html` made itself.

const assert = require('node:assert/strict');
const { test } = require('node:test');

const { createPage, pageText, pageValue, runScripts, shellDocument } = require('./page-context.js');

const page = runScripts(createPage({ document: shellDocument() }), 'preferences.js', 'icons.js', 'typed-date-fields.js', 'typed-marks.js', 'busy-controls.js', 'keyed-redraw.js', 'app.js');
const markup = (expression) => pageText(page, expression);

test('puts every value in escaped, as esc does, and html results as they are', () => {
  const cases = [
    ['html`<p>${"<b>A & B</b>"}</p>`', '<p>&lt;b&gt;A &amp; B&lt;/b&gt;</p>'],
    ['html`<p title="${`"quoted" \'single\'`}">x</p>`', '<p title="&quot;quoted&quot; &#39;single&#39;">x</p>'],
    ['html`<p>${html`<b>${"<i>"}</b>`}</p>`', '<p><b>&lt;i&gt;</b></p>'],
    ['html`<ul>${["<a>", html`<li>b</li>`, ["c", html`<br>`]]}</ul>`', '<ul>&lt;a&gt;<li>b</li>c<br></ul>'],
    ['html`<p>${null}|${undefined}|${0}|${false}|${""}</p>`', '<p>||0|false|</p>'],
    ['html`<p>${[]}</p>`', '<p></p>'],
    ['html``', ''],
    ['html`<p>plain &amp; constant</p>`', '<p>plain &amp; constant</p>'],
  ];
  for (const [expression, expected] of cases) assert.equal(markup(expression), expected, expression);
});

test('a value that only looks like markup, or like an html result, is escaped', () => {
  const lookalikes = [
    '{ toString: () => "<b>x</b>" }',
    'new String("<b>x</b>")',
    'Object.assign(Object.create(Object.getPrototypeOf(html``)), { toString: () => "<b>x</b>" })',
  ];
  for (const value of lookalikes) {
    assert.equal(markup(`html\`<p>\${${value}}</p>\``), '<p>&lt;b&gt;x&lt;/b&gt;</p>', value);
  }
});

test('every value comes out as esc writes it', () => {
  for (const value of ['<script>', 'A & B', '"x"', "it's", 'plain', 42]) {
    const literal = JSON.stringify(value);
    assert.equal(markup(`html\`\${${literal}}\``), pageValue(page, `esc(${literal})`), literal);
  }
});

test('an html result is a frozen value whose text is its markup, so a sink takes it as it is', () => {
  assert.equal(pageValue(page, 'Object.isFrozen(html`<b>x</b>`)'), true);
  assert.equal(pageValue(page, 'String(html`<b>${"&"}</b>`)'), '<b>&amp;</b>');
  assert.equal(pageValue(page, '`${html`<b>x</b>`}`'), '<b>x</b>');
  assert.equal(pageValue(page, '(() => { const result = html`<b>x</b>`; result.text = "<i>"; return String(result); })()'),
    '<b>x</b>');
});
