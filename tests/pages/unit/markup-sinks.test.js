'use strict';

// Every piece of page markup is built by the `html` template, so text from
// the document or the core can reach the screen only escaped. A small reader
// of the scripts' strings, templates and punctuation finds the markup sinks
// and the markup written outside `html`.
const test = require('node:test');
const assert = require('node:assert/strict');
const { readUiFile, uiFiles } = require('./page-context.js');

// A tag, an attribute with its value, or a character reference.
const MARKUP = /<\/?[a-z][a-z0-9-]*[\s>/]|(^|\s)[a-z][a-z0-9-]*="|&#?[a-z0-9]+;/i;
const WORD = /[\w$]/;
// After these words a slash starts a regular expression, not a division.
const BEFORE_REGEX = new Set(['return', 'typeof', 'case', 'do', 'else', 'in', 'of', 'new', 'delete', 'void',
  'throw', 'yield', 'await']);

// The script as tokens in source order: strings, templates (with their tag,
// their text, their shape with each substitution as `${}`, and the source of
// their substitutions), words and single punctuation marks.
function tokenize(source) {
  const tokens = [];
  let at = 0;

  function regexMayStart() {
    const last = tokens.at(-1);
    if (!last) return true;
    if (last.type === 'word') return BEFORE_REGEX.has(last.text);
    return last.type === 'punct' && !')]'.includes(last.text);
  }

  function skipQuoted(close) {
    at += 1;
    while (source[at] !== close) at += source[at] === '\\' ? 2 : 1;
    at += 1;
  }

  function skipRegex() {
    let inClass = false;
    at += 1;
    while (inClass || source[at] !== '/') {
      if (source[at] === '\\') at += 1;
      else if (source[at] === '[') inClass = true;
      else if (source[at] === ']') inClass = false;
      at += 1;
    }
    at += 1;
    while (WORD.test(source[at])) at += 1;
  }

  function template() {
    const last = tokens.at(-1);
    const token = { type: 'template', tag: last?.type === 'word' && last.end === at ? last.text : null, start: at,
      text: '', shape: '', substitutions: [] };
    tokens.push(token);
    at += 1;
    while (source[at] !== '`') {
      if (source[at] === '\\') {
        token.text += source.slice(at, at + 2);
        token.shape += source.slice(at, at + 2);
        at += 2;
      } else if (source.startsWith('${', at)) {
        at += 2;
        const start = at;
        code(true);
        token.substitutions.push(source.slice(start, at - 1));
        token.shape += '${}';
      } else {
        token.text += source[at];
        token.shape += source[at];
        at += 1;
      }
    }
    at += 1;
    token.end = at;
  }

  // Reads code up to the end, or up to the brace that closes a substitution.
  function code(inSubstitution) {
    let depth = 0;
    while (at < source.length) {
      const character = source[at];
      const start = at;
      if (source.startsWith('//', at)) {
        at = source.indexOf('\n', at) + 1 || source.length;
      } else if (source.startsWith('/*', at)) {
        at = source.indexOf('*/', at) + 2;
      } else if (/\s/.test(character)) {
        at += 1;
      } else if (character === '"' || character === "'") {
        skipQuoted(character);
        tokens.push({ type: 'string', start, end: at, text: source.slice(start + 1, at - 1) });
      } else if (character === '`') {
        template();
      } else if (character === '/' && regexMayStart()) {
        skipRegex();
        tokens.push({ type: 'regex', start, end: at });
      } else if (WORD.test(character)) {
        while (WORD.test(source[at])) at += 1;
        tokens.push({ type: 'word', start, end: at, text: source.slice(start, at) });
      } else {
        if (character === '}' && inSubstitution && depth === 0) {
          at += 1;
          return;
        }
        if (character === '{') depth += 1;
        if (character === '}') depth -= 1;
        tokens.push({ type: 'punct', start, end: at + 1, text: character });
        at += 1;
      }
    }
  }

  code(false);
  return tokens;
}

const isHtml = (token) => token.type === 'template' && token.tag === 'html';

// The tokens of the expression that starts at `index`, outside any bracket or
// template of its own, up to the `;`, `,` or closing bracket that ends it.
function expressionAt(tokens, index) {
  const parts = [];
  let depth = 0;
  let insideUntil = -1;
  for (const token of tokens.slice(index)) {
    if (token.start < insideUntil) continue;
    if (token.type === 'template') insideUntil = token.end;
    if (token.type === 'punct' && '([{'.includes(token.text)) depth += 1;
    else if (token.type === 'punct' && ')]}'.includes(token.text)) depth -= 1;
    if (depth < 0 || (depth === 0 && token.type === 'punct' && ';,'.includes(token.text))) break;
    if (depth === 0) parts.push(token);
  }
  return parts;
}

// A sink takes an html template, or a name or call that gives one; never a
// string, a template of another kind, a sum of pieces or a joined list.
function sinkFault(parts) {
  if (!parts.length) return 'nothing';
  for (const [index, token] of parts.entries()) {
    if (token.type === 'string') return `the string '${token.text}'`;
    if (token.type === 'template' && !isHtml(token)) return 'a template not tagged html';
    if (token.type === 'punct' && token.text === '+') return 'a sum of pieces';
    if (token.type === 'word' && token.text === 'join' && parts[index - 1]?.text === '.') return 'a joined list';
  }
  return null;
}

function sinkValues(tokens) {
  const values = [];
  tokens.forEach((token, index) => {
    if (token.type !== 'word' || tokens[index - 1]?.text !== '.') return;
    const next = tokens[index + 1];
    if ((token.text === 'innerHTML' || token.text === 'outerHTML') && next?.text === '=' && tokens[index + 2]?.text !== '=') {
      values.push({ sink: token.text, line: token, parts: expressionAt(tokens, index + 2) });
    } else if ((token.text === 'innerHTML' || token.text === 'outerHTML') && next?.text === '+') {
      values.push({ sink: token.text, line: token, parts: [next] });
    } else if (token.text === 'insertAdjacentHTML') {
      const comma = tokens.findIndex((candidate, at) => at > index && candidate.text === ',');
      values.push({ sink: token.text, line: token, parts: expressionAt(tokens, comma + 1) });
    }
  });
  return values;
}

function lineOf(source, token) {
  return source.slice(0, token.start).split('\n').length;
}

const scripts = uiFiles().filter((file) => file.endsWith('.js')).map((file) => {
  const source = readUiFile(file);
  return { file, source, tokens: tokenize(source) };
});

function faults(find) {
  return scripts.flatMap(({ file, source, tokens }) =>
    find(tokens).map(({ token, what }) => `${file}:${lineOf(source, token)}: ${what}`));
}

test('the reader sees the script pieces the checks rely on', () => {
  const tokens = tokenize("a.innerHTML = html`<b>${x ? `y` : '/'}</b>`; // `<i>`\nconst r = /`'/g;");
  const templates = tokens.filter((token) => token.type === 'template');
  assert.deepEqual(templates.map((token) => [token.tag, token.text, token.shape, token.substitutions]),
    [['html', '<b></b>', '<b>${}</b>', ["x ? `y` : '/'"]], [null, 'y', 'y', []]]);
  assert.deepEqual(sinkValues(tokens).map(({ parts }) => sinkFault(parts)), [null]);
  const faulty = ["e.innerHTML = '<b>';", 'e.innerHTML = `<b>`;', "e.innerHTML = a + b;", "e.innerHTML = list.join('');",
    "e.insertAdjacentHTML('beforeend', `<b>${x}</b>`);", 'e.outerHTML = html`<b>` + tail;', "e.innerHTML += html`<b>`;"];
  for (const source of faulty) {
    assert.notEqual(sinkValues(tokenize(source)).map(({ parts }) => sinkFault(parts))[0], null, source);
  }
});

test('every markup sink of the pages is given html markup', () => {
  assert.deepEqual(faults((tokens) => sinkValues(tokens).flatMap(({ sink, line, parts }) => {
    const fault = sinkFault(parts);
    return fault ? [{ token: line, what: `${sink} is given ${fault}` }] : [];
  })), []);
});

test('markup is written only in html templates', () => {
  assert.deepEqual(faults((tokens) => tokens
    .filter((token) => (token.type === 'string' || (token.type === 'template' && !isHtml(token))) && MARKUP.test(token.text))
    .map((token) => ({ token, what: `markup outside html: ${token.text.slice(0, 60)}` }))), []);
});

// Escaping keeps a value inside a quoted attribute only.
test('html templates put values in plain, and attribute values in quotes', () => {
  assert.deepEqual(faults((tokens) => tokens.filter(isHtml).flatMap((token) => [
    ...(token.substitutions.some((source) => /\besc\(/.test(source)) ? [{ token, what: 'esc( inside an html template' }] : []),
    ...(/=\s*\$\{\}/.test(token.shape) ? [{ token, what: 'an attribute value without quotes' }] : []),
  ])), []);
});

// Text escaped anywhere else would be carried about escaped, or escaped twice.
test('only html itself calls esc', () => {
  const calls = faults((tokens) => tokens
    .filter((token, index) => token.type === 'word' && token.text === 'esc' && tokens[index + 1]?.text === '('
      && tokens[index - 1]?.text !== '.')
    .map((token) => ({ token, what: 'esc(' })));
  assert.equal(calls.length, 1, calls.join('\n'));
  assert.match(calls[0], /^app\.js:/);
});
