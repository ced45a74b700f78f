'use strict';

// Reads the page scripts with espree and finds where markup could reach the
// page without the `html` template. The page has one markup sink, app.js's
// `putMarkup`, which refuses at run time whatever `html` did not make; this
// reader refuses before that:
// - any other sink (innerHTML, insertAdjacentHTML, Object.assign with such a
//   key, a DOMParser, ...) anywhere but inside `putMarkup`;
// - a call of `putMarkup` whose markup is not an html value. An html value is
//   an html-tagged template, a call of a function whose every return is an
//   html value, a const bound to one, or a choice between two of them. A
//   parameter passed on to a sink makes its function a sink in turn, whose
//   callers are checked the same way; a parameter called for the markup
//   makes its callers pass a function that returns html;
// - a function that takes markup used otherwise than called, since its
//   callers could not be checked;
// - `html` used otherwise than as the tag of a template.
// It also finds the markup written in plain strings and templates, the
// unquoted attribute values of html templates, and calls of `esc`.

const espree = require('espree');
const eslintScope = require('eslint-scope');

const HELPER = 'putMarkup';
const HELPER_MARKUP = 1;
const SINK_NAMES = new Set(['innerHTML', 'outerHTML', 'insertAdjacentHTML', 'srcdoc', 'setHTMLUnsafe',
  'parseHTMLUnsafe', 'createContextualFragment', 'parseFromString']);
const DOCUMENT_WRITERS = new Set(['write', 'writeln']);
// A tag, an attribute with its value, or a character reference.
const MARKUP = /<\/?[a-z][a-z0-9-]*[\s>/]|(^|\s)[a-z][a-z0-9-]*="|&#?[a-z0-9]+;/i;

const isFunction = (node) => ['FunctionDeclaration', 'FunctionExpression', 'ArrowFunctionExpression']
  .includes(node?.type);
const isCall = (node) => node.type === 'CallExpression' || node.type === 'NewExpression';

function childNodes(node) {
  return Object.entries(node).filter(([key]) => key !== 'parent' && key !== 'script')
    .flatMap(([, value]) => (Array.isArray(value) ? value : [value]))
    .filter((value) => value !== null && typeof value === 'object' && typeof value.type === 'string');
}

function parseScript(file, source) {
  const ast = espree.parse(source, { ecmaVersion: 'latest', sourceType: 'script', loc: true, range: true });
  const scopeManager = eslintScope.analyze(ast, { ecmaVersion: 2024, sourceType: 'script' });
  const script = { file, source, nodes: [], references: new Map(), globals: scopeManager.globalScope.variables };
  (function walk(node, parent) {
    node.parent = parent;
    node.script = script;
    script.nodes.push(node);
    for (const child of childNodes(node)) walk(child, node);
  })(ast, null);
  for (const scope of scopeManager.scopes) {
    for (const reference of scope.references) script.references.set(reference.identifier, reference);
  }
  return script;
}

const where = (node) => `${node.script.file}:${node.loc.start.line}`;
function sourceOf(node) {
  const text = node.script.source.slice(...node.range).replace(/\s+/g, ' ');
  return text.length > 60 ? `${text.slice(0, 57)}...` : text;
}

// The values a function returns (an arrow's expression body included), or
// null when it may end without one.
function returnedValues(fn) {
  if (fn.body.type !== 'BlockStatement') return [fn.body];
  const values = [];
  let bare = false;
  (function walk(node) {
    if (node !== fn && isFunction(node)) return;
    if (node.type === 'ReturnStatement') {
      if (node.argument) values.push(node.argument);
      else bare = true;
    }
    for (const child of childNodes(node)) walk(child);
  })(fn);
  const last = fn.body.body.at(-1);
  const endsInReturn = last?.type === 'ReturnStatement' || last?.type === 'ThrowStatement';
  return bare || !values.length || !endsInReturn ? null : values;
}

const calledOnTheSpot = (fn) => fn.parent?.type === 'CallExpression' && fn.parent.callee === fn;

// `return { name }` of a function called on the spot to give a const its
// value: the way a script hands its API to the page.
function isExport(identifier) {
  const property = identifier.parent;
  if (property.type !== 'Property' || property.value !== identifier) return false;
  if (property.parent.parent?.type !== 'ReturnStatement') return false;
  let fn = property.parent.parent.parent;
  while (fn && !isFunction(fn)) fn = fn.parent;
  return Boolean(fn && calledOnTheSpot(fn) && fn.parent.parent?.type === 'VariableDeclarator');
}

// Checks scripts that share one global scope, given in load order.
function markupFaults(sources) {
  const scripts = sources.map(({ file, source }) => parseScript(file, source));
  const globals = new Map();
  for (const script of scripts) {
    for (const variable of script.globals) if (!globals.has(variable.name)) globals.set(variable.name, variable);
  }

  function variableOf(identifier) {
    const reference = identifier.script.references.get(identifier);
    if (!reference) return null;
    return reference.resolved ?? globals.get(identifier.name) ?? null;
  }

  // What a name stands for: a function, a const's value, or a parameter.
  function meaningOf(identifier) {
    const variable = variableOf(identifier);
    const def = variable?.defs.length === 1 ? variable.defs[0] : null;
    if (!def) return null;
    if (def.type === 'FunctionName') return { function: def.node };
    if (def.type === 'Parameter') {
      const fn = def.node;
      const index = fn.params.findIndex((param) => param === def.name
        || (param.type === 'AssignmentPattern' && param.left === def.name));
      return index < 0 ? null : { parameter: { fn, index, fallback: fn.params[index].right } };
    }
    if (def.type !== 'Variable' || def.parent.kind !== 'const' || !def.node.init) return null;
    if (def.node.id === def.name) return { value: def.node.init };
    // const { a, b } = (() => { ...; return { a, b }; })();
    const { id, init } = def.node;
    const property = id.type === 'ObjectPattern'
      && id.properties.find((candidate) => candidate.value === def.name && !candidate.computed);
    if (!property || init.type !== 'CallExpression' || !isFunction(init.callee)) return null;
    const values = returnedValues(init.callee);
    if (values?.length !== 1 || values[0].type !== 'ObjectExpression') return null;
    const exported = values[0].properties.find((candidate) => candidate.type === 'Property' && !candidate.computed
      && candidate.key.name === property.key.name);
    return exported ? { value: exported.value } : null;
  }

  const all = (lists) => (lists.length && !lists.includes(null) ? lists.flat() : null);

  // The functions an expression may stand for, or null when they cannot be told.
  function functionsOf(expression) {
    if (isFunction(expression)) return [expression];
    if (expression.type === 'ConditionalExpression') {
      return all([functionsOf(expression.consequent), functionsOf(expression.alternate)]);
    }
    if (expression.type === 'CallExpression' && isFunction(expression.callee)) {
      return all(returnedValues(expression.callee)?.map(functionsOf) ?? []);
    }
    if (expression.type === 'MemberExpression' && expression.object.type === 'Identifier') {
      // A table of functions: a const object literal, read by name or by key.
      const table = meaningOf(expression.object)?.value;
      if (table?.type !== 'ObjectExpression' || table.properties.some((property) => property.type !== 'Property')) {
        return null;
      }
      const named = expression.computed ? table.properties
        : table.properties.filter((property) => !property.computed && property.key.name === expression.property.name);
      return all(named.map((property) => functionsOf(property.value)));
    }
    if (expression.type !== 'Identifier') return null;
    const meaning = meaningOf(expression);
    if (meaning?.function) return [meaning.function];
    return meaning?.value ? functionsOf(meaning.value) : null;
  }

  const isHtmlTag = (tag) => tag.type === 'Identifier' && tag.name === 'html'
    && variableOf(tag) !== null && variableOf(tag) === globals.get('html');

  const known = new Map();
  function returnsHtml(fn) {
    if (!known.has(fn)) {
      known.set(fn, false);
      const values = returnedValues(fn);
      known.set(fn, values !== null && values.every((value) => isHtml(value, null)));
    }
    return known.get(fn);
  }

  // Whether `expression` is surely an html value. With `needs`, a parameter
  // (or a parameter called) is one too, and `needs` is told the function and
  // parameter whose callers must then pass one.
  function isHtml(expression, needs) {
    switch (expression.type) {
      case 'TaggedTemplateExpression':
        return isHtmlTag(expression.tag);
      case 'ConditionalExpression':
        return isHtml(expression.consequent, needs) && isHtml(expression.alternate, needs);
      case 'Identifier': {
        const meaning = meaningOf(expression);
        if (meaning?.value) return isHtml(meaning.value, null);
        if (!meaning?.parameter || !needs) return false;
        const { fn, index, fallback } = meaning.parameter;
        if (fallback && !isHtml(fallback, null)) return false;
        needs({ fn, index, kind: 'markup' });
        return true;
      }
      case 'CallExpression': {
        const meaning = expression.callee.type === 'Identifier' ? meaningOf(expression.callee) : null;
        if (meaning?.parameter) {
          if (needs) needs({ fn: meaning.parameter.fn, index: meaning.parameter.index, kind: 'maker' });
          return Boolean(needs);
        }
        const fns = functionsOf(expression.callee);
        return fns !== null && fns.every(returnsHtml);
      }
      default:
        return false;
    }
  }

  // What is wrong with the argument a markup-taking function is given.
  function argumentFault(call, { fn, index, kind }, needs) {
    const argument = call.arguments[index];
    const callee = sourceOf(call.callee);
    if (call.arguments.slice(0, index + 1).some((candidate) => candidate.type === 'SpreadElement')) {
      return `${callee} is given spread arguments`;
    }
    if (!argument) {
      const fallback = fn.params[index]?.right;
      return fallback && isHtml(fallback, null) ? null : `${callee} is given no markup`;
    }
    if (kind === 'markup') {
      return isHtml(argument, needs) ? null : `${callee} is given \`${sourceOf(argument)}\`, not html`;
    }
    const meaning = argument.type === 'Identifier' ? meaningOf(argument) : null;
    if (meaning?.parameter) {
      needs({ fn: meaning.parameter.fn, index: meaning.parameter.index, kind: 'maker' });
      return null;
    }
    const fns = functionsOf(argument);
    return fns !== null && fns.every(returnsHtml) ? null
      : `${callee} is given \`${sourceOf(argument)}\`, not a function that returns html`;
  }

  const helperFunctions = functionsOf(globals.get(HELPER)?.defs[0]?.name ?? { type: 'none' }) ?? [];
  const insideHelper = (node) => helperFunctions.some((fn) => fn.range[0] <= node.range[0]
    && node.range[1] <= fn.range[1] && fn.script === node.script);

  const nodes = scripts.flatMap((script) => script.nodes);
  const faults = [];

  for (const node of nodes) {
    const sink = sinkAt(node);
    if (sink && !insideHelper(node)) faults.push(`${where(node)}: ${sink} outside ${HELPER}`);
  }

  // The helper's callers, and the callers of every function that passes
  // markup on to it.
  const requirements = new Map();
  const pending = [];
  const need = (requirement) => {
    const key = `${requirement.fn.script.file}:${requirement.fn.range[0]}:${requirement.index}:${requirement.kind}`;
    if (requirements.has(key)) return;
    requirements.set(key, requirement);
    pending.push(requirement);
  };
  for (const fn of helperFunctions) need({ fn, index: HELPER_MARKUP, kind: 'markup' });
  const callees = new Map(nodes.filter(isCall).map((call) => [call, functionsOf(call.callee) ?? []]));
  while (pending.length) {
    const requirement = pending.pop();
    for (const [call, fns] of callees) {
      if (!fns.includes(requirement.fn)) continue;
      const fault = argumentFault(call, requirement, need);
      if (fault) faults.push(`${where(call)}: ${fault}`);
    }
  }

  // A function that takes markup reached otherwise than by a call (stored,
  // passed on) has callers nobody checks.
  const takers = new Set([...requirements.values()].map(({ fn }) => fn));
  for (const node of nodes) {
    if (node.type !== 'Identifier' || !node.script.references.get(node)?.isReadOnly()) continue;
    if (isCall(node.parent) && node.parent.callee === node) continue;
    if (isExport(node)) continue;
    if (functionsOf(node)?.some((fn) => takers.has(fn))) {
      faults.push(`${where(node)}: ${node.name}, which takes markup, used as a value`);
    }
  }
  // html takes only a template's own strings; called, or handed on to be
  // called, it would be given plain text to mark as markup.
  const htmlTag = globals.get('html');
  for (const node of nodes) {
    if (node.type !== 'Identifier' || !htmlTag || variableOf(node) !== htmlTag) continue;
    if (!node.script.references.get(node).isReadOnly()) continue;
    if (node.parent.type === 'TaggedTemplateExpression' && node.parent.tag === node) continue;
    faults.push(`${where(node)}: html used other than as a template tag`);
  }
  for (const fn of takers) {
    const named = fn.type === 'FunctionDeclaration'
      || (fn.parent.type === 'VariableDeclarator' && fn.parent.init === fn);
    if (!named && !calledOnTheSpot(fn)) faults.push(`${where(fn)}: a function that takes markup, passed on unnamed`);
  }

  return { faults, scripts };
}

// The markup sink a node names, if any: a sink property or method by name
// (as a member, an object key or a string), or document.write.
function sinkAt(node) {
  const { parent } = node;
  if (node.type === 'Identifier' && SINK_NAMES.has(node.name)
    && ((parent.type === 'MemberExpression' && parent.property === node && !parent.computed)
      || (parent.type === 'Property' && parent.key === node && !parent.computed))) return node.name;
  if (node.type === 'Literal' && SINK_NAMES.has(node.value)) return node.value;
  if (node.type === 'TemplateLiteral' && node.expressions.length === 0
    && SINK_NAMES.has(node.quasis[0].value.cooked)) return node.quasis[0].value.cooked;
  if (node.type === 'MemberExpression' && !node.computed && DOCUMENT_WRITERS.has(node.property.name)
    && (node.object.type === 'Identifier' ? node.object.name : node.object.property?.name) === 'document') {
    return `document.${node.property.name}`;
  }
  return null;
}

const isHtmlTemplate = (node) => node.type === 'TemplateLiteral' && node.parent.type === 'TaggedTemplateExpression'
  && node.parent.tag.type === 'Identifier' && node.parent.tag.name === 'html';

// Plain strings and templates holding markup; html templates with an
// unquoted attribute value or an esc call; calls of esc.
function markupTextFaults(scripts) {
  const faults = { outsideHtml: [], htmlTemplates: [], escCalls: [] };
  for (const node of scripts.flatMap((script) => script.nodes)) {
    if (node.type === 'Literal' && typeof node.value === 'string' && MARKUP.test(node.value)) {
      faults.outsideHtml.push(`${where(node)}: markup outside html: ${node.value.slice(0, 60)}`);
    }
    if (node.type === 'TemplateLiteral') {
      const shape = node.quasis.map((quasi) => quasi.value.raw).join('${}');
      const text = node.quasis.map((quasi) => quasi.value.raw).join('');
      if (!isHtmlTemplate(node) && MARKUP.test(text)) {
        faults.outsideHtml.push(`${where(node)}: markup outside html: ${text.slice(0, 60)}`);
      }
      if (isHtmlTemplate(node) && /=\s*\$\{\}/.test(shape)) {
        faults.htmlTemplates.push(`${where(node)}: an attribute value without quotes`);
      }
    }
    if (node.type === 'CallExpression' && node.callee.type === 'Identifier' && node.callee.name === 'esc') {
      faults.escCalls.push(where(node));
      let inside = node.parent;
      while (inside && inside.type !== 'TemplateLiteral' && !isFunction(inside)) inside = inside.parent;
      if (inside && isHtmlTemplate(inside)) faults.htmlTemplates.push(`${where(node)}: esc( inside an html template`);
    }
  }
  return faults;
}

module.exports = { markupFaults, markupTextFaults };
