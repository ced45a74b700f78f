'use strict';

// The program's host object (src/platform/host-object.js), installed over a
// fake transport as each desktop layer installs it over its own: what invoke
// sends, and that every way a transport can fail reaches the page as the
// plain error text.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');
const vm = require('node:vm');

const { createPage, readRepoFile } = require('./page-context.js');

const SOURCE = readRepoFile('src/platform/host-object.js');

// A page with the host object over `transport`, injected as the layers do.
function pageWithHost(transport) {
  const page = createPage({ transport });
  vm.runInContext(`(${SOURCE})(transport);`, page);
  return page;
}

function recordingTransport(answer) {
  const calls = [];
  return { calls, transport: (call) => { calls.push(call); return answer(call); } };
}

describe('host object', () => {
  test('sends the name and the arguments, absent or null ones as {}', async () => {
    const { calls, transport } = recordingTransport(() => Promise.resolve(null));
    const { core } = pageWithHost(transport).__ORVANE__;
    await core.invoke('auth_login', { email: 'a@example.com' });
    await core.invoke('auth_status');
    await core.invoke('auth_logout', null);
    assert.deepEqual(JSON.parse(JSON.stringify(calls)), [
      { cmd: 'auth_login', args: { email: 'a@example.com' } },
      { cmd: 'auth_status', args: {} },
      { cmd: 'auth_logout', args: {} },
    ]);
  });

  test('resolves with the answer as the transport gave it', async () => {
    const answer = { owner: 'a@example.com' };
    const { core } = pageWithHost(() => Promise.resolve(answer)).__ORVANE__;
    assert.equal(await core.invoke('auth_status'), answer);
  });

  const FAILURES = [
    ['a rejection with a text', () => Promise.reject('Command nope not found')],
    ['a rejection with an Error', () => Promise.reject(new Error('Command nope not found'))],
    ['a transport that throws', () => { throw new Error('Command nope not found'); }],
  ];
  for (const [name, transport] of FAILURES) {
    test(`${name} rejects with the plain text`, async () => {
      const { core } = pageWithHost(transport).__ORVANE__;
      await assert.rejects(core.invoke('nope'), (error) => error === 'Command nope not found');
    });
  }

  test('a rejection with anything else rejects with its text form', async () => {
    const { core } = pageWithHost(() => Promise.reject(42)).__ORVANE__;
    await assert.rejects(core.invoke('nope'), (error) => error === '42');
  });

  test('cannot be replaced, changed or listed by a page script', () => {
    const page = pageWithHost(() => Promise.resolve(null));
    const host = page.__ORVANE__;
    assert.ok(Object.isFrozen(host) && Object.isFrozen(host.core));
    assert.equal(Object.keys(page).includes('__ORVANE__'), false);
    assert.throws(() => vm.runInContext("'use strict'; window.__ORVANE__ = {};", page),
      { name: 'TypeError' });
    assert.equal(page.__ORVANE__, host);
  });
});
