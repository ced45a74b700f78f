'use strict';

// The text a customer pass carries: how it is written, and which scanned
// texts count as a pass (and what code they carry).

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { addFrameMarkup, createPage, pageValue, runScripts } = require('./page-context.js');

// Enough of a document for the script to build its dialog and bind its
// handlers; the payload rule itself touches none of it.
function inertElement() {
  return {
    open: false,
    setAttribute() {},
    addEventListener() {},
    append() {},
    querySelector: () => inertElement(),
  };
}

function passesPage() {
  const page = createPage({
    pageDialog: () => inertElement(),
    document: {
      body: inertElement(),
      createElement: () => inertElement(),
      getElementById: () => inertElement(),
    },
  });
  pageValue(page, 'window.addEventListener = () => {}');
  return runScripts(addFrameMarkup(page), 'customer-passes.js');
}

const page = passesPage();
const call = (name, ...args) => pageValue(page, name)(...args);

const CODE = '3f2b8c1e-9a4d-4e7b-8c2a-1d5e6f7a8b9c';

describe('the customer pass payload', () => {
  test('is the prefix with format version 1 and the code, 54 characters in all', () => {
    const payload = call('customerPassPayload', CODE);
    assert.equal(payload, `ORVANE:CUSTOMER:1:${CODE}`);
    assert.equal(payload.length, 54);
    assert.equal(call('isCustomerPassPayload', payload), CODE);
  });

  test('is read after trimming, in any letter case, and answers the code in lower case', () => {
    const cases = [
      ['all lower case', `orvane:customer:1:${CODE}`, CODE],
      ['upper case prefix and code', `ORVANE:CUSTOMER:1:${CODE.toUpperCase()}`, CODE],
      ['mixed case', `Orvane:Customer:1:${CODE.slice(0, 9).toUpperCase()}${CODE.slice(9)}`, CODE],
      ['surrounding spaces and line ends', `  \tORVANE:CUSTOMER:1:${CODE}\r\n`, CODE],
      ['a shorter first group', `ORVANE:CUSTOMER:1:${CODE.slice(1)}`, ''],
      ['a shorter last group', `ORVANE:CUSTOMER:1:${CODE.slice(0, -1)}`, ''],
      ['extra characters after the code', `ORVANE:CUSTOMER:1:${CODE}0`, ''],
      ['extra characters before the prefix', `xORVANE:CUSTOMER:1:${CODE}`, ''],
      ['another format version', `ORVANE:CUSTOMER:2:${CODE}`, ''],
      ['another kind of pass', `ORVANE:STAFF:1:${CODE}`, ''],
      ['a letter that is not hexadecimal', `ORVANE:CUSTOMER:1:${CODE.replace('f', 'g')}`, ''],
      ['groups without hyphens', `ORVANE:CUSTOMER:1:${CODE.replaceAll('-', '')}`, ''],
      ['spaces inside', `ORVANE:CUSTOMER:1: ${CODE}`, ''],
      ['the code alone', CODE, ''],
      ['empty', '', ''],
      ['nothing at all', undefined, ''],
    ];
    for (const [label, text, expected] of cases) {
      assert.equal(call('isCustomerPassPayload', text), expected, label);
    }
  });
});
