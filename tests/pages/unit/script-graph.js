'use strict';

// The page scripts' graph: each page's classic scripts, read in load order as
// one shared global scope, with what each declares at its top level and which
// of the other scripts' names it reads and writes. `--readme` writes the graph
// into ui/README.md; script-graph.test.js holds the rules the graph must keep.

const espree = require('espree');
const eslintScope = require('eslint-scope');

const { readUiFile, uiFileExists } = require('./page-context.js');

const PAGES = ['index.html', 'splash.html'];

// Copied in by the build from their npm packages, so not in ui/.
const BUNDLED_LIBRARIES = new Map([['qrcode.js', ['qrcode']], ['jsQR.js', ['jsQR']], ['morphdom.js', ['morphdom']]]);

// The browser's own names the scripts use (a new one is added here).
const BROWSER_GLOBALS = new Set([
  'Array', 'BigInt', 'Blob', 'Boolean', 'CSS', 'DOMException', 'Date', 'Element', 'Error', 'FormData',
  'HTMLDialogElement', 'HTMLFormElement', 'HTMLInputElement', 'HTMLMediaElement', 'HTMLSelectElement', 'HTMLTextAreaElement', 'Infinity',
  'Intl', 'JSON', 'Map', 'Math', 'MutationObserver', 'NaN', 'Node', 'Number', 'Object', 'Option', 'Promise',
  'RadioNodeList', 'ResizeObserver', 'Set', 'String', 'TextEncoder', 'TypeError', 'URL', 'Uint8Array', 'WeakMap',
  'WeakSet',
  'cancelAnimationFrame', 'clearInterval', 'clearTimeout', 'createImageBitmap', 'crypto', 'document',
  'encodeURIComponent', 'localStorage', 'matchMedia', 'navigator', 'performance', 'queueMicrotask',
  'requestAnimationFrame', 'setInterval', 'setTimeout', 'structuredClone', 'undefined', 'window',
]);

const README_BEGIN = '<!-- script-graph:begin -->';
const README_END = '<!-- script-graph:end -->';
const README_COMMAND = 'node tests/pages/unit/script-graph.js --readme';

function pageScripts(page) {
  return [...readUiFile(page).matchAll(/<script (?:defer )?src="([^"]+)"><\/script>/g)].map(([, src]) => src);
}

function childNodes(node) {
  return Object.values(node).flatMap((value) => (Array.isArray(value) ? value : [value]))
    .filter((value) => value !== null && typeof value === 'object' && typeof value.type === 'string');
}

function walk(node, visit) {
  visit(node);
  for (const child of childNodes(node)) walk(child, visit);
}

const isFunction = (node) => node.type === 'FunctionExpression' || node.type === 'ArrowFunctionExpression';

// `window.name`, read or assigned.
const isWindowProperty = (node) => node.type === 'MemberExpression' && !node.computed
  && node.object.type === 'Identifier' && node.object.name === 'window';

function scopeDeclares(scope, name) {
  for (let current = scope; current; current = current.upper) {
    if (current.set.has(name)) return true;
  }
  return false;
}

// Code runs while the script loads unless it sits in a function other than
// one called on the spot.
function runsAtLoad(scope, calledOnTheSpot) {
  for (let current = scope; current; current = current.upper) {
    if (current.type === 'class-field-initializer') return false;
    if (current.type === 'function' && !calledOnTheSpot.has(current.block)) return false;
  }
  return true;
}

function analyzeScript(file, source) {
  const ast = espree.parse(source, { ecmaVersion: 'latest', sourceType: 'script', loc: true, range: true });
  const scopes = eslintScope.analyze(ast, { ecmaVersion: 2024, sourceType: 'script' });
  const calledOnTheSpot = new Set();
  const assigned = new Set();
  const windowProperties = [];
  walk(ast, (node) => {
    if (node.type === 'CallExpression' && isFunction(node.callee)) calledOnTheSpot.add(node.callee);
    if (node.type === 'AssignmentExpression') assigned.add(node.left);
    if (isWindowProperty(node)) windowProperties.push(node);
  });
  const { variables } = scopes.globalScope;
  const declared = new Map(variables.map((variable) => [variable.name, variable.defs[0].name.loc.start.line]));
  const mutable = new Set(variables.filter(({ defs: [def] }) => def.type === 'Variable' && def.parent.kind !== 'const')
    .map((variable) => variable.name));
  // A top-level name that two statements of its own script share besides the
  // one declaring it, or that a function called on the spot hands out to
  // another: no one function scope of the script could hold it. (A script's
  // own let, const and class are bound where they are used; its var and
  // function names are reached through the global object.)
  const statementOf = (node) => ast.body.find((statement) =>
    statement.range[0] <= node.range[0] && node.range[1] <= statement.range[1]);
  const sharedWithin = new Set(variables.filter((variable) => {
    const declaring = statementOf(variable.defs[0].name);
    const uses = [...variable.references,
      ...scopes.globalScope.through.filter((reference) => reference.identifier.name === variable.name)];
    const others = new Set(uses.map((reference) => statementOf(reference.identifier)));
    others.delete(declaring);
    const [def] = variable.defs;
    const handedOut = def.node.type === 'VariableDeclarator' && def.node.id !== def.name;
    return others.size > 1 || (others.size === 1 && handedOut);
  }).map((variable) => variable.name));
  const references = scopes.globalScope.through.map((reference) => ({
    name: reference.identifier.name,
    line: reference.identifier.loc.start.line,
    write: reference.isWrite(),
    atLoad: runsAtLoad(reference.from, calledOnTheSpot),
  }));
  for (const node of windowProperties) {
    const scope = innermostScope(scopes, node);
    if (scopeDeclares(scope, 'window')) continue;
    const name = `window.${node.property.name}`;
    const write = assigned.has(node);
    if (write && !declared.has(name)) declared.set(name, node.loc.start.line);
    references.push({ name, line: node.loc.start.line, write, atLoad: runsAtLoad(scope, calledOnTheSpot) });
  }
  return { file, declared, mutable, sharedWithin, references };
}

function innermostScope(scopes, node) {
  let innermost = scopes.globalScope;
  for (const scope of scopes.scopes) {
    const [start, end] = scope.block.range;
    if (start <= node.range[0] && node.range[1] <= end && start >= innermost.block.range[0]
      && end <= innermost.block.range[1]) innermost = scope;
  }
  return innermost;
}

function bundledLibrary(file) {
  const names = BUNDLED_LIBRARIES.get(file);
  return {
    file, bundled: true, declared: new Map(names.map((name) => [name, 0])), mutable: new Set(), sharedWithin: new Set(),
    references: [],
  };
}

function readScript(file) {
  if (!uiFileExists(file) && BUNDLED_LIBRARIES.has(file)) return bundledLibrary(file);
  return analyzeScript(file, readUiFile(file));
}

// `pages`: each page's name and its scripts in load order, each either
// { file, source } or an analysed script; a script two pages share is one
// entry of `scripts`.
function graphOf(pages) {
  const scripts = new Map();
  const analysed = pages.map(({ page, scripts: files }) => ({
    page,
    scripts: files.map((script) => {
      if (!scripts.has(script.file)) {
        scripts.set(script.file, script.source === undefined ? script : analyzeScript(script.file, script.source));
      }
      return scripts.get(script.file);
    }),
  }));
  const links = [];
  const undeclared = [];
  for (const page of analysed) {
    const found = linksOf(page);
    links.push(...found.links);
    undeclared.push(...found.undeclared);
  }
  return { pages: analysed, scripts: [...scripts.values()], links: uniqueLinks(links), undeclared };
}

function scriptGraph() {
  return graphOf(PAGES.map((page) => ({ page, scripts: pageScripts(page).map(readScript) })));
}

// A link is one reference from a script to a name another script on the same
// page declares; the rest are browser names or names no script declares.
function linksOf(page) {
  const owners = new Map();
  page.scripts.forEach((script, position) => {
    // A name is its first declarer's; a later script assigning it writes another's.
    for (const name of script.declared.keys()) {
      if (!owners.has(name)) owners.set(name, { script, position });
    }
  });
  // `window.name` also reaches a top-level function or var of that name.
  const declaredName = (name) => [name, name.replace(/^window\./, '')].find((candidate) => owners.has(candidate));
  const links = [];
  const undeclared = [];
  page.scripts.forEach((script, position) => {
    for (const reference of script.references) {
      const name = declaredName(reference.name);
      const owner = owners.get(name);
      if (owner && owner.script !== script) {
        links.push({ ...reference, name, from: script, to: owner.script, later: owner.position > position });
      } else if (!owner && !BROWSER_GLOBALS.has(reference.name) && !reference.name.startsWith('window.')) {
        undeclared.push({ ...reference, from: script });
      }
    }
  });
  return { links, undeclared };
}

// A script two pages share links the same way on both.
function uniqueLinks(links) {
  const seen = new Set();
  return links.filter((link) => {
    const key = `${link.from.file} ${link.name} ${link.line} ${link.write}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

function usedScripts(graph, script) {
  const used = new Set(graph.links.filter((link) => link.from === script).map((link) => link.to));
  return graph.scripts.filter((candidate) => used.has(candidate));
}

function readmeSection(graph) {
  const lines = graph.scripts.filter((script) => !script.bundled).map((script) => {
    const used = usedScripts(graph, script).map((target) => `\`${target.file}\``);
    return `- \`${script.file}\`: ${used.length ? used.join(', ') : 'none'}`;
  });
  return [README_BEGIN, ...lines, README_END].join('\n');
}

function withReadmeSection(readme, section) {
  const begin = readme.indexOf(README_BEGIN);
  const end = readme.indexOf(README_END);
  if (begin < 0 || end < begin) throw new Error(`ui/README.md has no ${README_BEGIN} ... ${README_END} section`);
  return readme.slice(0, begin) + section + readme.slice(end + README_END.length);
}

module.exports = { README_COMMAND, graphOf, pageScripts, readmeSection, scriptGraph, withReadmeSection };

if (require.main === module) {
  if (process.argv[2] !== '--readme') {
    console.error(`usage: ${README_COMMAND}`);
    process.exit(2);
  }
  const fs = require('node:fs');
  const path = require('node:path');
  const readmePath = path.join(__dirname, '..', '..', '..', 'ui', 'README.md');
  const readme = fs.readFileSync(readmePath, 'utf8');
  fs.writeFileSync(readmePath, withReadmeSection(readme, readmeSection(scriptGraph())));
}
