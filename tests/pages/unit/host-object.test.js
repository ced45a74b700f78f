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

// The GTK layer's transport (src/platform/gtk/page_bridge.cpp), run over
// fakes of WebKit's script message handler and of fetch: calls go as their
// JSON text, and a call's bytes follow it in pieces, each the body of a POST
// to the layer's own address for bytes and the argument's place in the call.
describe('the GTK layer\'s message transport', () => {
  const PIECE_BYTES = 1 << 20;
  const BYTES_ADDRESS = 'ipc://localhost/bytes/';
  const TRANSPORT = (() => {
    const match = /kMessageTransport = R"JS\(([\s\S]*?)\)JS"/.exec(readRepoFile('src/platform/gtk/page_bridge.cpp'));
    if (!match) throw new Error('no kMessageTransport in page_bridge.cpp');
    return match[1];
  })();

  // WebKit's handler answers each message by `answer`, which gets the message
  // as posted; fetch answers each request by `send`, which gets the request
  // and its place in the list. Both are recorded in one list: a call as its
  // object, a notice as ['notice', ...], a piece as { argument, body, ... }.
  function programPage(answer, send = () => Promise.resolve({ ok: true })) {
    const posted = [];
    const handler = {
      postMessage(message) {
        posted.push(typeof message === 'string' ? JSON.parse(message) : ['notice', ...message]);
        return answer(message, posted.length - 1);
      },
    };
    const fetch = (address, options) => {
      const piece = { address, method: options.method, argument: Number(address.slice(BYTES_ADDRESS.length)), body: options.body };
      posted.push(piece);
      return send(piece, posted.length - 1);
    };
    const page = createPage({ webkit: { messageHandlers: { orvane: handler } } });
    page.fetch = fetch;
    vm.runInContext(`(${SOURCE})(${TRANSPORT});`, page);
    return { page, posted };
  }

  const plain = (value) => JSON.parse(JSON.stringify(value));
  const answered = (message) => Promise.resolve(typeof message === 'string' ? JSON.stringify({ echo: JSON.parse(message).cmd }) : null);
  const bytesIn = (page, length) => vm.runInContext(`Uint8Array.from({ length: ${length} }, (_, at) => (at * 7) % 256)`, page);
  const isPiece = (message) => 'body' in message;
  // Each message as a short name: a call's command, a piece's argument, or 'notice'.
  const named = (posted) => posted.map((message) => {
    if (isPiece(message)) return message.argument;
    return Array.isArray(message) ? message[0] : message.cmd;
  });
  const settle = () => new Promise((resolve) => setImmediate(resolve));

  test('posts a call without bytes as its JSON text and parses the answer', async () => {
    const { page, posted } = programPage(answered);
    assert.deepEqual(plain(await page.__ORVANE__.core.invoke('auth_login', { email: 'a@b.c' })), { echo: 'auth_login' });
    assert.deepEqual(posted, [{ cmd: 'auth_login', args: { email: 'a@b.c' } }]);
  });

  test('posts a call with bytes, then sends its bytes in pieces, views of the file itself', async () => {
    const { page, posted } = programPage(answered);
    const size = 2 * PIECE_BYTES + 5;
    const file = bytesIn(page, size);
    const more = bytesIn(page, 3);
    const answer = await page.__ORVANE__.core.invoke('export_report',
      { bytes: file, filename: 'a.pdf', 'a name/that ?needs escaping': bytesIn(page, 0), more });
    assert.deepEqual(plain(answer), { echo: 'export_report' });
    await settle();
    assert.deepEqual(posted[0], { cmd: 'export_report', args: { filename: 'a.pdf' },
      bytes: [['bytes', size], ['a name/that ?needs escaping', 0], ['more', 3]] });
    const pieces = posted.slice(1);
    assert.deepEqual(pieces.map(({ address, method, body }) => [address, method, body.length]),
      [[`${BYTES_ADDRESS}0`, 'POST', PIECE_BYTES], [`${BYTES_ADDRESS}0`, 'POST', PIECE_BYTES],
        [`${BYTES_ADDRESS}0`, 'POST', 5], [`${BYTES_ADDRESS}2`, 'POST', 3]],
      'each argument named by its place, and no piece for empty bytes');
    assert.ok(pieces.every(({ body }) => body.buffer === file.buffer || body.buffer === more.buffer), 'no piece is a copy');
    assert.deepEqual(Buffer.concat(pieces.slice(0, 3).map(({ body }) => body)), Buffer.from(file));
    assert.deepEqual(Buffer.from(pieces[3].body), Buffer.from(more));
  });

  test('sends one piece at a time, and one call with bytes after the other', async () => {
    let open = 0;
    let most = 0;
    const { page, posted } = programPage(answered, async () => {
      most = Math.max(most, ++open);
      await settle();
      open -= 1;
      return { ok: true };
    });
    const { invoke } = page.__ORVANE__.core;
    await Promise.all([
      invoke('first', { a: bytesIn(page, PIECE_BYTES + 1) }),
      invoke('second', { b: bytesIn(page, 1) }),
      invoke('plain', {}),
    ]);
    assert.deepEqual(named(posted).filter((name) => name !== 'plain'), ['first', 0, 0, 'second', 0]);
    assert.equal(most, 1);
  });

  // The core answers the call itself when it refuses a piece; when a piece
  // cannot be sent, or is refused where no call waits for it, only the
  // notice ends the call.
  const stops = [
    { what: 'refused', send: () => Promise.resolve({ ok: false }) },
    { what: 'cannot be sent', send: () => Promise.reject(new TypeError('Load failed')) },
  ];
  for (const { what, send } of stops) {
    test(`stops at a piece that is ${what}, says so, and lets the next call with bytes have its turn`, async () => {
      const cutShort = 'Invalid command message: its bytes were cut short';
      const ends = [];
      const { page, posted } = programPage((message) => {
        if (typeof message === 'string') return new Promise((_, reject) => { ends.push(reject); });
        ends.shift()(new Error(cutShort));
        return Promise.resolve(null);
      }, (piece, index) => (index === 1 ? send() : Promise.resolve({ ok: true })));
      const { invoke } = page.__ORVANE__.core;
      await assert.rejects(invoke('export_report', { bytes: bytesIn(page, 20 * PIECE_BYTES) }), (error) => error === cutShort);
      assert.deepEqual(named(posted), ['export_report', 0, 'notice'], 'no piece after the one that failed');
      const next = invoke('export_customer_pass', { bytes: bytesIn(page, 1) });
      await settle();
      assert.deepEqual(named(posted.slice(3)), ['export_customer_pass', 0]);
      ends.shift()(new Error('done'));
      await assert.rejects(next, (error) => error === 'done');
    });
  }
});
