'use strict';

// Runs page scripts the way a page does: classic scripts, one after another,
// in one shared global scope whose global object is also `window`.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const repoRoot = path.resolve(__dirname, '..', '..', '..');
const uiFolder = path.join(repoRoot, 'ui');

function readRepoFile(relativePath) {
  return fs.readFileSync(path.join(repoRoot, relativePath), 'utf8');
}

function readUiFile(relativePath) {
  return fs.readFileSync(path.join(uiFolder, relativePath), 'utf8');
}

function uiFiles() {
  return fs.readdirSync(uiFolder);
}

function uiFileExists(relativePath) {
  return fs.existsSync(path.join(uiFolder, relativePath));
}

// `globals` become properties of the page's window before any script runs,
// as the desktop layer's injected host object does.
function createPage(globals = {}) {
  const context = vm.createContext({ ...globals });
  vm.runInContext('globalThis.window = globalThis;', context);
  // The window's own listeners (a redraw's end of an event) do nothing here
  // unless a test gives the page its own.
  vm.runInContext("if (!('addEventListener' in globalThis)) globalThis.addEventListener = () => {};", context);
  return context;
}

function runScripts(page, ...files) {
  for (const file of files) {
    new vm.Script(readUiFile(file), { filename: file }).runInContext(page);
  }
  return page;
}

// Reads a name from the page's shared scope, including top-level const and
// let declarations, which never become window properties.
function pageValue(page, expression) {
  return vm.runInContext(expression, page);
}

// A value as pageValue reads it, except that an html result reads as the
// markup text that the page's putMarkup writes for it.
function pageText(page, expression) {
  const value = pageValue(page, expression);
  const written = pageValue(page, `(value) => {
    const element = {};
    try { putMarkup(element, value); } catch { return null; }
    return String(element.innerHTML);
  }`)(value);
  return written ?? value;
}

// The frame's `html` template and its sink `putMarkup` from app.js, for a
// page that runs a script without the frame; it escapes with the page's
// `esc`, app.js's own unless the page was given one.
function addFrameMarkup(page) {
  const source = readUiFile('app.js');
  // The value of app.js's top-level `const <binding> = (() => { ... })();`.
  const value = (binding) => {
    const head = `\nconst ${binding} = `;
    const start = source.indexOf(`${head}(() => {`);
    if (start < 0) throw new Error(`app.js declares no ${binding}`);
    return source.slice(start + head.length, source.indexOf('\n})();', start) + '\n})()'.length);
  };
  if (vm.runInContext('typeof esc', page) === 'undefined') vm.runInContext(`globalThis.esc = ${value('esc')};`, page);
  vm.runInContext(`Object.assign(globalThis, ${value('{ html, putMarkup }')});`, page);
  return page;
}

// A product constant as it is written in the program's configuration header.
function configuredConstant(name) {
  const header = readRepoFile('src/config/app_config.h');
  const match = header.match(new RegExp(`\\b${name}\\s*=\\s*"([^"]*)"`));
  if (!match) throw new Error(`${name} not found in src/config/app_config.h`);
  return match[1];
}

// The few shell elements app.js binds to when it loads, and the body whose
// theme preferences.js sets.
function shellDocument() {
  const element = () => ({ innerHTML: '', addEventListener() {} });
  const elements = new Map();
  return {
    body: { dataset: {} },
    querySelectorAll: () => [],
    addEventListener() {},
    querySelector: (selector) => {
      if (!elements.has(selector)) elements.set(selector, element());
      return elements.get(selector);
    },
  };
}

module.exports = {
  addFrameMarkup,
  configuredConstant,
  createPage,
  pageText,
  pageValue,
  readRepoFile,
  readUiFile,
  runScripts,
  shellDocument,
  uiFileExists,
  uiFiles,
};
