'use strict';

// The guided tour's pure parts, run as the page runs them: the device key
// that remembers an owner has seen it, and where its spotlight, blockers,
// card and pointer go in a window.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { addFrameMarkup, createPage, pageValue, runScripts } = require('./page-context.js');

// Enough of a document for the script to build its layer at load.
function stubElement() {
  return {
    innerHTML: '',
    hidden: false,
    children: [],
    style: { setProperty() {} },
    classList: { add() {}, remove() {}, toggle() {} },
    querySelector: () => stubElement(),
    querySelectorAll: () => [stubElement(), stubElement(), stubElement(), stubElement()],
    append() {},
    addEventListener() {},
  };
}

const page = runScripts(addFrameMarkup(createPage({
  document: { createElement: stubElement, body: stubElement(), addEventListener() {} },
  addEventListener() {},
  topActions: null,
})), 'dashboard-tour.js');
const tour = (expression) => pageValue(page, expression);
const placement = (view, target, card) =>
  JSON.parse(JSON.stringify(tour(`dashboardTourPlacement(${JSON.stringify(view)}, ${JSON.stringify(target)}, ${JSON.stringify(card)})`)));

describe('the seen key', () => {
  test('is the trimmed, lower-cased identity, percent-encoded after the prefix', () => {
    for (const [identity, key] of [
      ['owner@studio.example', 'orvane-guide-v1:owner%40studio.example'],
      ['  Owner@Studio.EXAMPLE \n', 'orvane-guide-v1:owner%40studio.example'],
      ['browser-preview', 'orvane-guide-v1:browser-preview'],
      ['a b+c/d?e&f', 'orvane-guide-v1:a%20b%2Bc%2Fd%3Fe%26f'],
      ['ÄDA@Café.example', 'orvane-guide-v1:%C3%A4da%40caf%C3%A9.example'],
      // A lone surrogate cannot be encoded; it stands as U+FFFD.
      ['\uD800x@y', 'orvane-guide-v1:%EF%BF%BDx%40y'],
    ]) {
      assert.equal(tour(`dashboardTourSeenKey(${JSON.stringify(identity)})`), key, identity);
    }
  });

  test('is empty for an owner without an identity', () => {
    for (const identity of ["''", "'  \\t '", 'null', 'undefined']) {
      assert.equal(tour(`dashboardTourSeenKey(${identity})`), '', identity);
    }
  });
});

describe('the placement', () => {
  const wide = { width: 1440, height: 900 };

  test('of the welcome card: no spotlight, one blocker over the window, the card centred', () => {
    assert.deepEqual(placement(wide, null, { width: 370, height: 300 }), {
      spotlight: null,
      blockers: [
        { left: 0, top: 0, width: 1440, height: 900 },
        { left: 0, top: 0, width: 0, height: 0 },
        { left: 0, top: 0, width: 0, height: 0 },
        { left: 0, top: 0, width: 0, height: 0 },
      ],
      card: { x: 535, y: 300 },
      pointer: null,
    });
    // A card larger than the window keeps 12 pixels from the left and top.
    assert.deepEqual(placement({ width: 300, height: 200 }, null, { width: 276, height: 400 }).card, { x: 12, y: 12 });
  });

  test('beside a sidebar button: the grown spotlight, the bands around it, the card to its right', () => {
    const target = { left: 20, top: 100, right: 240, bottom: 140 };
    assert.deepEqual(placement(wide, target, { width: 370, height: 280 }), {
      spotlight: { left: 15, top: 95, right: 245, bottom: 145 },
      blockers: [
        { left: 0, top: 0, width: 1440, height: 95 },
        { left: 0, top: 145, width: 1440, height: 755 },
        { left: 0, top: 95, width: 15, height: 50 },
        { left: 245, top: 95, width: 1195, height: 50 },
      ],
      card: { x: 267, y: 95 },
      // At 70 % across and 60 % down; it travels from the card's top-left corner.
      pointer: { x: 176, y: 125, fromX: 91, fromY: -30 },
    });
  });

  test('goes below, then above, then inside the window when there is no room to the right', () => {
    const card = { width: 370, height: 250 };
    for (const [name, view, target, corner] of [
      ['below', { width: 600, height: 900 }, { left: 400, top: 20, right: 560, bottom: 60 }, { x: 218, y: 87 }],
      ['above', { width: 600, height: 500 }, { left: 400, top: 400, right: 560, bottom: 440 }, { x: 218, y: 123 }],
      ['inside', { width: 600, height: 300 }, { left: 400, top: 100, right: 560, bottom: 140 }, { x: 218, y: 12 }],
      ['from the left edge', { width: 600, height: 900 }, { left: 0, top: 20, right: 590, bottom: 60 }, { x: 12, y: 87 }],
    ]) {
      assert.deepEqual(placement(view, target, card).card, corner, name);
    }
  });

  test('keeps the spotlight 4 pixels inside the window', () => {
    const { spotlight, blockers } = placement(wide, { left: 0, top: 0, right: 1440, bottom: 30 }, { width: 370, height: 250 });
    assert.deepEqual(spotlight, { left: 4, top: 4, right: 1436, bottom: 35 });
    assert.deepEqual(blockers[0], { left: 0, top: 0, width: 1440, height: 4 });
  });

  test('keeps the pointer off the spotlight\'s edges and its travel within 180 by 100 pixels', () => {
    const narrow = placement(wide, { left: 100, top: 100, right: 110, bottom: 110 }, { width: 370, height: 250 });
    assert.equal(narrow.pointer.x, 105);
    const far = placement({ width: 600, height: 300 }, { left: 400, top: 100, right: 560, bottom: 140 },
      { width: 370, height: 250 });
    assert.deepEqual(far.pointer, { x: 514, y: 125, fromX: 74, fromY: -100 });
    const distant = placement(wide, { left: 20, top: 850, right: 1000, bottom: 880 }, { width: 370, height: 250 });
    assert.deepEqual(distant.pointer, { x: 708, y: 869, fromX: 180, fromY: 19 });
  });
});
