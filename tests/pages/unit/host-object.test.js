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

  test('hands each Uint8Array member of the arguments over apart, as bytes, and leaves the rest in args', async () => {
    const { calls, transport } = recordingTransport(() => Promise.resolve(true));
    const page = pageWithHost(transport);
    const [pdf, image, deeper] = vm.runInContext('[new Uint8Array([37, 80]), new Uint8Array(0), new Uint8Array([1])]', page);
    await page.__ORVANE__.core.invoke('export_report', { bytes: pdf, filename: 'a.pdf' });
    await page.__ORVANE__.core.invoke('two', { image, nested: { deeper }, pdf });
    assert.deepEqual(calls.map(({ cmd, args }) => [cmd, Object.keys(args)]),
      [['export_report', ['filename']], ['two', ['nested']]]);
    assert.equal(calls[0].args.filename, 'a.pdf');
    assert.equal(calls[0].bytes.bytes, pdf, 'the page\'s own array, not a copy');
    assert.deepEqual(Object.keys(calls[1].bytes), ['image', 'pdf']);
    assert.equal(calls[1].bytes.image, image);
    assert.equal(calls[1].args.nested.deeper, deeper, 'only direct members are byte arguments');
  });

  test('sends arguments without bytes as they are, with no bytes member', async () => {
    const { calls, transport } = recordingTransport(() => Promise.resolve(null));
    const page = pageWithHost(transport);
    const given = [{ data: [1, 2] }, [new Uint8Array(1)], 'text', 7];
    for (const args of given) await page.__ORVANE__.core.invoke('x', args);
    assert.deepEqual(calls.map((call) => Object.keys(call)), given.map(() => ['cmd', 'args']));
    calls.forEach((call, index) => assert.equal(call.args, given[index]));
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

// The GTK layer's transport (src/platform/gtk/page_bridge.cpp), run over a
// fake of WebKit's script message handler: calls go as their JSON text, and
// a call's bytes follow it in base64 pieces, one message each.
describe('the GTK layer\'s message transport', () => {
  const PIECE_BYTES = 196608;
  const TRANSPORT = (() => {
    const match = /kMessageTransport = R"JS\(([\s\S]*?)\)JS"/.exec(readRepoFile('src/platform/gtk/page_bridge.cpp'));
    if (!match) throw new Error('no kMessageTransport in page_bridge.cpp');
    return match[1];
  })();

  // WebKit's handler: each message is recorded (a piece as [key, bytes]) and
  // answered by `answer`, which gets the message as posted.
  function programPage(answer) {
    const posted = [];
    const handler = {
      postMessage(message) {
        posted.push(typeof message === 'string' ? JSON.parse(message) : [message[0], [...Buffer.from(message[1], 'base64')]]);
        return answer(message, posted.length - 1);
      },
    };
    const page = createPage({ webkit: { messageHandlers: { orvane: handler } } });
    page.base64Of = (bytes) => Buffer.from(bytes).toString('base64');
    // Node has no Uint8Array.prototype.toBase64 yet; WebKit has.
    vm.runInContext('Uint8Array.prototype.toBase64 = function toBase64() { return base64Of(this); };', page);
    vm.runInContext(`(${SOURCE})(${TRANSPORT});`, page);
    return { page, posted };
  }

  const plain = (value) => JSON.parse(JSON.stringify(value));
  const answered = (message) => Promise.resolve(typeof message === 'string' ? JSON.stringify({ echo: JSON.parse(message).cmd }) : null);
  const bytesIn = (page, length) => vm.runInContext(`Uint8Array.from({ length: ${length} }, (_, at) => (at * 7) % 256)`, page);

  test('posts a call without bytes as its JSON text and parses the answer', async () => {
    const { page, posted } = programPage(answered);
    assert.deepEqual(plain(await page.__ORVANE__.core.invoke('auth_login', { email: 'a@b.c' })), { echo: 'auth_login' });
    assert.deepEqual(posted, [{ cmd: 'auth_login', args: { email: 'a@b.c' } }]);
  });

  test('posts a call with bytes, then its bytes in whole pieces of base64', async () => {
    const { page, posted } = programPage(answered);
    const size = 2 * PIECE_BYTES + 5;
    const file = bytesIn(page, size);
    const answer = await page.__ORVANE__.core.invoke('export_report', { bytes: file, filename: 'a.pdf', none: bytesIn(page, 0) });
    assert.deepEqual(plain(answer), { echo: 'export_report' });
    assert.deepEqual(posted[0], { cmd: 'export_report', args: { filename: 'a.pdf' }, bytes: [['bytes', size], ['none', 0]] });
    assert.deepEqual(posted.slice(1).map(([key, bytes]) => [key, bytes.length]),
      [['bytes', PIECE_BYTES], ['bytes', PIECE_BYTES], ['bytes', 5]], 'no piece for empty bytes');
    assert.deepEqual(posted.slice(1).flatMap(([, bytes]) => bytes), [...file]);
  });

  test('posts one call with bytes after the other, each followed by its own pieces', async () => {
    const { page, posted } = programPage(answered);
    const { invoke } = page.__ORVANE__.core;
    await Promise.all([
      invoke('first', { a: bytesIn(page, PIECE_BYTES + 1) }),
      invoke('second', { b: bytesIn(page, 1) }),
      invoke('plain', {}),
    ]);
    const order = posted.map((message) => (Array.isArray(message) ? message[0] : message.cmd));
    assert.deepEqual(order.filter((name) => name !== 'plain'), ['first', 'a', 'a', 'second', 'b']);
  });

  test('stops at a refused piece and rejects with the call\'s text', async () => {
    const refusal = 'invalid args `bytes` for command `export_report`: the base64 text is padded before its end';
    let refuseCall;
    const { page, posted } = programPage((message, index) => {
      if (typeof message === 'string') return new Promise((_, reject) => { refuseCall = reject; });
      if (index !== 2) return Promise.resolve(null);
      refuseCall(new Error(refusal));
      return Promise.reject(new Error(refusal));
    });
    const { invoke } = page.__ORVANE__.core;
    await assert.rejects(invoke('export_report', { bytes: bytesIn(page, 20 * PIECE_BYTES) }), (error) => error === refusal);
    await new Promise((resolve) => setImmediate(resolve));
    const sent = posted.length;
    assert.ok(sent <= 1 + 2 + 4, `${sent} messages: the rest of the 20 pieces are not sent, at most the few already on their way`);
    // The next call with bytes has its turn all the same.
    const next = assert.rejects(invoke('export_customer_pass', { bytes: bytesIn(page, 1) }), (error) => error === 'done');
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(plain(posted.slice(sent)), [{ cmd: 'export_customer_pass', args: {}, bytes: [['bytes', 1]] }, ['bytes', [0]]]);
    refuseCall(new Error('done'));
    await next;
  });
});
