'use strict';

// A deliberately small HTML reader for the project's own pages: enough to see
// elements, attributes, text and order. It is not a general parser; pages that
// it cannot read (unbalanced tags) make it throw rather than guess.

const VOID_ELEMENTS = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track',
  'wbr',
]);
const RAW_TEXT_ELEMENTS = new Set(['script', 'style']);
const TAG = /<!--[\s\S]*?-->|<!doctype[^>]*>|<(\/?)([a-zA-Z][a-zA-Z0-9-]*)((?:\s+[^\s=>/]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'>]+))?)*)\s*\/?>/gi;
const ATTRIBUTE = /([^\s=>/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?/g;
const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'", nbsp: '\u00a0' };

function decode(text) {
  return text.replace(/&(amp|lt|gt|quot|#39|nbsp);/g, (_, name) => ENTITIES[name]);
}

function parseAttributes(source) {
  const attributes = {};
  for (const [, name, double, single, bare] of source.matchAll(ATTRIBUTE)) {
    attributes[name.toLowerCase()] = decode(double ?? single ?? bare ?? '');
  }
  return attributes;
}

function element(tag, attributes) {
  return { tag, attributes, children: [] };
}

function parseHtml(source) {
  const root = element('#document', {});
  const open = [root];
  const current = () => open[open.length - 1];
  let position = 0;
  TAG.lastIndex = 0;
  for (let match = TAG.exec(source); match; match = TAG.exec(source)) {
    addText(current(), source.slice(position, match.index));
    position = TAG.lastIndex;
    const [whole, closing, rawName, rawAttributes] = match;
    if (!rawName) continue;  // a comment or the doctype
    const tag = rawName.toLowerCase();
    if (closing) {
      if (current().tag !== tag) {
        throw new Error(`</${tag}> closes <${current().tag}> at offset ${match.index}`);
      }
      open.pop();
      continue;
    }
    const node = element(tag, parseAttributes(rawAttributes));
    node.markup = whole;
    current().children.push(node);
    if (RAW_TEXT_ELEMENTS.has(tag)) {
      const end = source.toLowerCase().indexOf(`</${tag}`, position);
      if (end < 0) throw new Error(`<${tag}> is never closed`);
      node.rawText = source.slice(position, end);
      TAG.lastIndex = position = source.indexOf('>', end) + 1;
    } else if (!VOID_ELEMENTS.has(tag)) {
      open.push(node);
    }
  }
  addText(current(), source.slice(position));
  if (open.length !== 1) throw new Error(`<${current().tag}> is never closed`);
  return root;
}

function addText(parent, text) {
  if (text !== '') parent.children.push(decode(text));
}

const isElement = (node) => typeof node === 'object';

function elementsOf(node) {
  return node.children.filter(isElement);
}

// Every element below `node`, in document order.
function descendants(node) {
  return elementsOf(node).flatMap((child) => [child, ...descendants(child)]);
}

function find(node, predicate) {
  return descendants(node).find(predicate);
}

function byId(node, id) {
  return find(node, (candidate) => candidate.attributes.id === id);
}

function byTag(node, tag) {
  return find(node, (candidate) => candidate.tag === tag);
}

function classesOf(node) {
  return (node.attributes.class ?? '').split(/\s+/).filter(Boolean);
}

function hasClasses(node, ...classes) {
  const own = classesOf(node);
  return classes.every((name) => own.includes(name));
}

// The text a reader sees, with runs of white space folded to one space and
// <br> read as a line break.
function textOf(node) {
  const pieces = node.children.map((child) => {
    if (!isElement(child)) return child;
    return child.tag === 'br' ? '\n' : textOf(child);
  });
  return pieces.join('').replace(/[ \t\r\n]*\n[ \t\r\n]*/g, '\n').replace(/[ \t\r]+/g, ' ').trim();
}

module.exports = {
  byId,
  byTag,
  classesOf,
  descendants,
  elementsOf,
  find,
  hasClasses,
  parseHtml,
  textOf,
};
