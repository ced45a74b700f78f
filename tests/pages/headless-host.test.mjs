// The headless host's own contract: token, loopback binding, command
// answers, window model, test routes, arguments and the way it ends.

import assert from 'node:assert/strict';
import { access, readFile, stat } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { signIn } from './support/desk.mjs';
import {
  denseInvocation, httpRequest, projectVersion, runHostToExit, startHost, TOKEN_HEADER,
} from './support/host.mjs';

const HOST_ROUTES = [
  ['POST', '/__host/invoke', { window: 'main', cmd: 'plugin:app|version', args: {} }],
  ['GET', '/__host/windows'],
  ['POST', '/__host/dialogs', { save: null, folder: null }],
  ['GET', '/__host/opened'],
  ['POST', '/__host/clock', { advance: 1 }],
  ['GET', '/__host/host-object.js'],
  ['GET', '/__host/no-such-route'],
];

describe('a running host', () => {
  let host;
  before(async () => { host = await startHost(); });
  after(async () => { await host?.stop(); });

  test('announces a loopback address and a 64-digit token', () => {
    assert.match(host.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    assert.match(host.token, /^[0-9a-f]{64}$/);
  });

  test('refuses every /__host/ route without the right token', async () => {
    const wrongTokens = [null, '', host.token.slice(0, -1), `${host.token}0`, 'f'.repeat(64)];
    for (const token of wrongTokens) {
      for (const [method, route, body] of HOST_ROUTES) {
        const response = await host.request(method, route, { body, token });
        assert.equal(response.status, 403, `${method} ${route} with token ${token}`);
      }
    }
  });

  test('accepts the right token on every route', async () => {
    for (const [method, route, body] of HOST_ROUTES) {
      const response = await host.request(method, route, { body });
      const expected = route === '/__host/no-such-route' ? 404 : 200;
      assert.equal(response.status, expected, `${method} ${route}: ${response.text}`);
    }
  });

  test('listens on 127.0.0.1 and nowhere else', async () => {
    await assert.rejects(httpRequest(`http://127.0.0.2:${host.port}/index.html`),
      { code: 'ECONNREFUSED' });
    await assert.rejects(httpRequest(`http://[::1]:${host.port}/index.html`));
  });

  test('answers an unknown command with the not-found text', async () => {
    assert.deepEqual(await host.invoke('main', 'nope'),
      { ok: false, error: 'Command nope not found' });
  });

  test('refuses a desktop-layer command that is not granted, from either window', async () => {
    for (const window of ['main', 'splash']) {
      assert.deepEqual(await host.invoke(window, 'plugin:window|set_title', { value: 'x' }),
        { ok: false, error: 'Command plugin:window|set_title not allowed by ACL' });
    }
  });

  test('answers the application version to either window', async () => {
    for (const window of ['main', 'splash']) {
      assert.deepEqual(await host.invoke(window, 'plugin:app|version'),
        { ok: true, value: projectVersion() });
    }
  });

  test('starts with main hidden and framed, and the splash shown and frameless', async () => {
    const windows = await host.windows();
    assert.deepEqual(Object.keys(windows).sort(), ['main', 'splash']);
    assert.equal(windows.main.visible, false);
    assert.equal(windows.main.decorated, true);
    assert.equal(windows.main.closed, false);
    assert.equal(windows.splash.visible, true);
    assert.equal(windows.splash.decorated, false);
    assert.equal(windows.splash.closed, false);
    for (const state of Object.values(windows)) {
      for (const key of ['visible', 'focused', 'decorated', 'maximized', 'minimized', 'closed']) {
        assert.equal(typeof state[key], 'boolean', key);
      }
    }
  });

  test('refuses a malformed invocation with 400 and a reason', async () => {
    for (const body of ['not json', { cmd: 'nope' }, { window: 'main' },
      { window: 'elsewhere', cmd: 'nope' }, { window: 'main', cmd: 'nope', args: [1] }]) {
      const response = await host.request('POST', '/__host/invoke', { body });
      assert.equal(response.status, 400, JSON.stringify(body));
      assert.equal(response.json.ok, false);
      assert.equal(typeof response.json.error, 'string');
    }
  });

  test('takes dialog answers and clock settings, and refuses malformed ones', async () => {
    assert.deepEqual(await host.setDialogs({ save: '/tmp/out.json', folder: null }), { ok: true });
    assert.deepEqual(await host.setClock({ now: '2024-06-01T09:30:00' }), { ok: true });
    assert.deepEqual(await host.setClock({ advance: 8 }), { ok: true });
    assert.deepEqual(await host.setClock({ stopMonotonic: true }), { ok: true });
    const refused = [
      ['/__host/dialogs', { save: 42 }],
      ['/__host/clock', { now: '2024-02-30T00:00:00' }],
      ['/__host/clock', { now: '2024-03-31T02:30:00' }],  // skipped hour in the pinned zone
      ['/__host/clock', { advance: -5 }],
      ['/__host/clock', {}],
      ['/__host/clock', { stopMonotonic: false }],
      ['/__host/clock', { stopMonotonic: true, advance: 1 }],
    ];
    for (const [route, body] of refused) {
      const response = await host.request('POST', route, { body });
      assert.equal(response.status, 400, `${route} ${JSON.stringify(body)}`);
    }
    assert.deepEqual(await host.opened(), []);
  });

  test('serves the program\'s host-object script to the token holder', async () => {
    const response = await host.request('GET', '/__host/host-object.js');
    assert.match(response.headers['content-type'], /^text\/javascript/);
    const source = await readFile(new URL('../../src/platform/host-object.js', import.meta.url), 'utf8');
    assert.equal(response.text, source);
  });

  test('serves release-info.js with the project version written in', async () => {
    const script = await httpRequest(new URL('release-info.js', host.url));
    assert.match(script.text, new RegExp(`const installedAppVersion = '${projectVersion()}';`));
  });

  test('serves the pages without a token, with the content security policy', async () => {
    const page = await httpRequest(new URL('index.html', host.url));
    assert.equal(page.status, 200);
    assert.match(page.headers['content-type'], /^text\/html/);
    assert.match(page.headers['content-security-policy'], /default-src 'self'/);
    assert.match(page.text, /<title>Orvane Bookings<\/title>/);
    const splash = await httpRequest(new URL('splash.html', host.url));
    assert.match(splash.text, /<title>Starting Orvane Bookings<\/title>/);
  });

  // Compressing each answer as the browser asks cost a page load seconds on
  // a busy machine: the largest script took 0.3 s at brotli's best.
  test('sends the pages as they are, whatever encodings the browser accepts', async () => {
    const plain = await httpRequest(new URL('jsQR.js', host.url));
    const headers = { 'Accept-Encoding': 'gzip, deflate, br, zstd' };
    for (const file of ['jsQR.js', 'index.html']) {
      const offered = await httpRequest(new URL(file, host.url), { headers });
      assert.equal(offered.status, 200, file);
      assert.equal(offered.headers['content-encoding'], undefined, file);
      if (file === 'jsQR.js') assert.equal(offered.text, plain.text);
    }
  });
});

// The largest argument a page sends: a report of 50,000,000 bytes as a JSON
// array of numbers, every byte written with three digits.
const LARGEST_REPORT_BYTES = 50_000_000;
const LARGEST_BODY_BYTES = 4 * LARGEST_REPORT_BYTES + 2 ** 20;

// Writes `head` on a connection of its own and, once the host has answered,
// offers the body it announced. Resolves the answer and whether the host
// closed the connection before taking the body (64 MiB at most: far less than
// announced, far more than any buffer).
function sendAnnouncedBody(port, head) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const part = Buffer.alloc(1 << 16, ' ');
    const parts = 1024;
    const chunks = [];
    let offered = 0;
    const offer = () => {
      while (socket.writable && offered < parts) {
        offered += 1;
        if (!socket.write(part)) return void socket.once('drain', offer);
      }
      if (offered === parts) socket.end();
    };
    socket.on('connect', () => socket.write(head));
    let answered = false;
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      const text = Buffer.concat(chunks).toString('utf8');
      const headEnd = text.indexOf('\r\n\r\n');
      const length = Number(/^Content-Length: (\d+)\r$/im.exec(text)?.[1]);
      if (!answered && headEnd >= 0 && text.length >= headEnd + 4 + length) {
        answered = true;
        offer();
      }
    });
    socket.on('error', (error) => {
      if (error.code !== 'ECONNRESET' && error.code !== 'EPIPE') reject(error);
    });
    socket.on('close', () => {
      resolve({ answer: Buffer.concat(chunks).toString('utf8'), closedEarly: offered < parts });
    });
  });
}

describe('the host\'s limits', () => {
  let host;
  before(async () => { host = await startHost(); });
  after(async () => { await host?.stop(); });

  test('answers a reason for arguments nested 100,000 deep and keeps running', async () => {
    const objects = '{"window":"main","cmd":"auth_status","args":{"zz":'
      + '{"a":'.repeat(100_000) + '1' + '}'.repeat(100_000) + '}}';
    const arrays = '{"window":"main","cmd":"save_bookings","args":{"data":'
      + '['.repeat(300_000) + ']'.repeat(300_000) + '}}';
    for (const body of [objects, arrays]) {
      const response = await host.request('POST', '/__host/invoke', { body });
      assert.equal(response.status, 400);
      assert.deepEqual(response.json, { ok: false, error: 'the call is nested too deeply' });
    }
    assert.equal((await host.invoke('main', 'auth_status')).ok, true);
  });

  test('refuses a body without the token or over the limit from its head alone', async () => {
    const cases = [
      [{ 'Content-Length': 512 * 2 ** 20 }, 403, 'this request needs the host token'],
      [{ [TOKEN_HEADER]: host.token, 'Content-Length': LARGEST_BODY_BYTES + 1 }, 413,
        'the request is larger than the host accepts'],
    ];
    for (const [headers, status, error] of cases) {
      const lines = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`);
      const head = `POST /__host/invoke HTTP/1.1\r\nHost: 127.0.0.1\r\n${lines.join('')}\r\n`;
      const { answer, closedEarly } = await sendAnnouncedBody(host.port, head);
      assert.match(answer, new RegExp(`^HTTP/1\\.1 ${status} `), answer);
      assert.match(answer, /\r\nConnection: close\r\n/, answer);
      assert.deepEqual(JSON.parse(answer.slice(answer.indexOf('\r\n\r\n') + 4)),
        { ok: false, error });
      assert.ok(closedEarly, `${status}: the host read on after refusing`);
    }
    assert.equal((await host.invoke('main', 'auth_status')).ok, true);
  });

  test('takes the largest report a page may send', async () => {
    await signIn(host);
    const target = path.join(host.folders.home, 'orvane-year-report-2025.pdf');
    await host.setDialogs({ save: target });
    // "%PDF-" and then bytes of three digits each.
    const bytes = `37,80,68,70,45,${'255,'.repeat(LARGEST_REPORT_BYTES - 6)}255`;
    const body = `{"window":"main","cmd":"export_report","args":{"bytes":[${bytes}],`
      + '"filename":"orvane-year-report-2025.pdf"}}';
    assert.ok(body.length <= LARGEST_BODY_BYTES, `${body.length} bytes`);

    const response = await host.request('POST', '/__host/invoke', { body });

    assert.equal(response.status, 200, response.text);
    assert.equal(response.json.ok, true, response.text);
    assert.equal((await stat(target)).size, LARGEST_REPORT_BYTES);
  });
});

// A file as the pages hand it over now: its bytes after the call's text.
describe('byte arguments carried densely', () => {
  let host;
  let folder;
  before(async () => {
    host = await startHost();
    await signIn(host);
    folder = host.folders.home;
  });
  after(async () => { await host?.stop(); });

  const pdf = (size) => {
    const bytes = Uint8Array.from({ length: size }, (_, at) => (at * 131 + 7) % 256);
    bytes.set(Buffer.from('%PDF-'));
    return bytes;
  };
  const png = (size) => {
    const bytes = new Uint8Array(size);
    bytes.set([137, 80, 78, 71, 13, 10, 26, 10]);
    return bytes;
  };
  const absent = (file) => access(file).then(() => false, () => true);

  test('takes a file carried after the call\'s text, byte for byte', async () => {
    const target = path.join(folder, 'dense.pdf');
    await host.setDialogs({ save: target });
    const file = pdf(3 * 2 ** 20 + 1);
    assert.deepEqual(await host.invoke('main', 'export_report', { filename: 'orvane-month-report-2025-06.pdf' }, { bytes: file }),
      { ok: true, value: true });
    assert.deepEqual(new Uint8Array(await readFile(target)), file);
  });

  // The same files refused for their content in either form, with the same
  // text and before the dialog: nothing is written. A size above the
  // command's limit is refused in the dense form as soon as the call names
  // it, before any of its bytes is kept, with the command's invalid-args text.
  const overPass = 'invalid args `bytes` for command `export_customer_pass`: the bytes named, 5000001, are more than its 5000000';
  const REFUSED = [
    ['a pass over its limit', 'export_customer_pass', {}, png(5_000_001), 'Invalid customer pass image.', overPass],
    ['a pass that is no image', 'export_customer_pass', {}, pdf(100), 'Invalid customer pass image.'],
    ['a report that is no document', 'export_report', { filename: 'orvane-year-report-2025.pdf' }, png(100), 'Invalid report document.'],
  ];
  for (const [what, cmd, args, bytes, error, denseError = error] of REFUSED) {
    test(`refuses ${what} as its array of numbers is refused`, async () => {
      const target = path.join(folder, `${cmd}.refused`);
      await host.setDialogs({ save: target });
      assert.deepEqual(await host.invoke('main', cmd, { ...args, bytes: [...bytes] }), { ok: false, error });
      assert.deepEqual(await host.invoke('main', cmd, args, { bytes }), { ok: false, error: denseError });
      assert.ok(await absent(target));
    });
  }

  test('refuses a report over its limit, and bytes given for text, before keeping any of them', async () => {
    const target = path.join(folder, 'large.pdf');
    await host.setDialogs({ save: target });
    assert.deepEqual(await host.invoke('main', 'export_report', { filename: 'orvane-year-report-2025.pdf' },
      { bytes: pdf(LARGEST_REPORT_BYTES + 1) }), {
      ok: false,
      error: `invalid args \`bytes\` for command \`export_report\`: the bytes named, ${LARGEST_REPORT_BYTES + 1}, are more than its ${LARGEST_REPORT_BYTES}`,
    });
    assert.deepEqual(await host.invoke('main', 'export_report', {}, { bytes: pdf(10), filename: Buffer.from('a.pdf') }),
      { ok: false, error: 'invalid args `filename` for command `export_report`: the argument takes no bytes' });
    assert.deepEqual(await host.invoke('main', 'no_such_command', {}, { bytes: pdf(10) }),
      { ok: false, error: 'Command no_such_command not found' });
    assert.ok(await absent(target));
  });

  test('refuses a body whose call and bytes do not add up with 400 and a reason, and reads on', async () => {
    const invocation = { window: 'main', cmd: 'export_customer_pass', args: {} };
    const good = denseInvocation(invocation, { bytes: png(16) });
    const text = (value) => Buffer.from(JSON.stringify(value));
    const cases = [
      ['no number', { ...good, headers: { 'X-Call-Length': 'many' } }, 'the X-Call-Length is not a number within the body\'s length'],
      ['past the body', { ...good, headers: { 'X-Call-Length': String(good.body.length + 1) } }, 'the X-Call-Length is not a number within the body\'s length'],
      ['a cut text', { ...good, headers: { 'X-Call-Length': '20' } }, 'the body must be a JSON object'],
      ['fewer bytes than named', { body: good.body.subarray(0, -1), headers: good.headers }, 'the bytes the call names do not fill the rest of the body'],
      ['more bytes than named', { body: Buffer.concat([good.body, Buffer.from([0])]), headers: good.headers }, 'the bytes the call names do not fill the rest of the body'],
      ['bytes named badly', { body: text({ ...invocation, bytes: { bytes: 0 } }), headers: { 'X-Call-Length': String(text({ ...invocation, bytes: { bytes: 0 } }).length) } },
        'the bytes a call names must be [key, size] pairs'],
      ['bytes named twice', denseInvocation({ ...invocation, args: { bytes: [1] } }, { bytes: png(8) }), 'the byte argument `bytes` is named twice'],
    ];
    for (const [what, { body, headers }, error] of cases) {
      const response = await host.request('POST', '/__host/invoke', { body, headers });
      assert.equal(response.status, 400, what);
      assert.deepEqual(response.json, { ok: false, error }, what);
    }
    assert.equal((await host.invoke('main', 'auth_status')).ok, true);
  });
});

describe('starting and ending the host', () => {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    test(`${signal} ends it with status 0`, async () => {
      const host = await startHost();
      assert.deepEqual(await host.invoke('main', 'plugin:app|version'),
        { ok: true, value: projectVersion() });
      assert.deepEqual(await host.stop(signal), { code: 0, signal: null });
    });
  }

  test('listens on the port given with --port', async () => {
    const port = await unusedPort();
    const host = await startHost({ args: ['--port', String(port)] });
    try {
      assert.equal(host.url, `http://127.0.0.1:${port}/`);
      assert.deepEqual(await host.invoke('main', 'nope'),
        { ok: false, error: 'Command nope not found' });
    } finally {
      await host.stop();
    }
  });

  test('accepts the network seams', async () => {
    const host = await startHost({
      args: ['--connect-to', 'portal.orvane.example:443:127.0.0.1:9443', '--connect-to',
        'oauth2.googleapis.com:443:127.0.0.1:9444', '--ca-file', new URL(import.meta.url).pathname],
    });
    await host.stop();
  });

  const badArguments = [
    [['--port', 'eighty'], '"eighty"'],
    [['--port', '70000'], '"70000"'],
    [['--port'], '--port needs a value'],
    [['--bogus'], '"--bogus"'],
    [['--connect-to', 'portal.orvane.example:443'], 'HOST:PORT:ADDRESS:PORT'],
    [['--ca-file', '/no/such/ca.pem'], '"/no/such/ca.pem"'],
  ];
  for (const [args, reason] of badArguments) {
    test(`refuses ${args.join(' ')} with status 2 and a reason`, async () => {
      const ended = await runHostToExit(args);
      assert.equal(ended.code, 2);
      assert.equal(ended.stdout, '');
      assert.ok(ended.stderr.includes(reason), ended.stderr);
      assert.ok(ended.stderr.includes('usage: orvane-headless'), ended.stderr);
    });
  }
});

// A port nobody listens on, below the system's range for ports it picks
// itself: a port picked there (listen on 0) and closed again can go at once
// to another suite's host, which runs meanwhile.
async function unusedPort() {
  const range = await readFile('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').catch(() => '');
  const firstPicked = Number.parseInt(range, 10) > 1024 ? Number.parseInt(range, 10) : 32768;
  for (let attempt = 0; attempt < 200; attempt += 1) {
    const port = 1025 + Math.floor(Math.random() * (firstPicked - 1025));
    if (await canListenOn(port)) return port;
  }
  throw new Error('No unused port below the system\'s own range');
}

function canListenOn(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.on('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}
