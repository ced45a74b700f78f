// The update server as the page tests see it: an HTTPS server on 127.0.0.1
// on the portal's name (certificate from a test authority made when it
// starts), a minisign key pair made with the minisign command when it
// starts, and packages signed with it when they are offered. The host is
// given the server, its authority, the public key and a file to install
// updates to through `hostArgs`; the shipped program has no such options.
//
//   const updates = await startFakeUpdateServer();
//   updates.offer({ version: '1.4.0', notes: 'Faster calendar', package: await programForThisProcessor() });
//   browser.test('...', body, { hostArgs: updates.hostArgs });
//   ... await updates.installedPackage()  // the bytes an install wrote, or null
//   ... await updates.writtenPackage()    // the same, waiting for the install to write them
//   await updates.stop();
//
// What the server answers can be changed between tests (or within one):
//   offer({...})          the check announces a release (see offer below)
//   offerNothing()        the check answers 204: nothing newer
//   failCheck(status)     the check answers `status` with a JSON error
//   failPackage(status)   the package request answers `status`
// `requests` records each request's path, in order.

import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { makeCertificates } from './portal.mjs';

const PORTAL_HOST = 'portal.orvane.example';
// The address the program asks for on Linux on this machine's processor.
export const CHECK_PATH_PREFIX = '/api/software/updates/booking/stable/linux/';
// This machine's processor as the program names it (docs/RELEASING.md).
export const PROCESSOR = { x64: 'x86_64', arm64: 'aarch64' }[process.arch] ?? process.arch;

// A small program this machine runs that answers the updater's self-check
// as the program does, to stand in for a release (ctest names it in
// ORVANE_RELEASE_STAND_IN).
export function programForThisProcessor() {
  const file = process.env.ORVANE_RELEASE_STAND_IN;
  if (!file) throw new Error('ORVANE_RELEASE_STAND_IN must name the stand-in release program');
  return readFile(file);
}

// A hand-made ELF header of a 64-bit little-endian executable for the
// other of the two processors releases are built for, with a few bytes
// behind it: the wrong file uploaded as a release.
export function programForAnotherProcessor() {
  const program = Buffer.alloc(80, 0x90);
  program.fill(0, 0, 16);
  program.write('\x7fELF', 0, 'latin1');
  program[4] = 2; // 64 bits
  program[5] = 1; // little-endian
  program[6] = 1; // the current ELF version
  program.writeUInt16LE(2, 16); // an executable
  program.writeUInt16LE(PROCESSOR === 'aarch64' ? 62 : 183, 18); // x86_64 : aarch64
  return program;
}
const PACKAGE_PATH = '/downloads/orvane-bookings-update';

const run = promisify(execFile);

async function makeKeyPair(folder, name) {
  const pub = path.join(folder, `${name}.pub`);
  const sec = path.join(folder, `${name}.key`);
  await run('minisign', ['-G', '-W', '-p', pub, '-s', sec]);
  return { pub, sec };
}

// The base64 of the .minisig file that `keys` make for `bytes` as the
// release of `version` for `processor` (docs/RELEASING.md): the trusted
// comment names both.
async function signature(folder, keys, bytes, version, processor) {
  const file = path.join(folder, 'package-to-sign');
  await writeFile(file, bytes);
  await run('minisign', ['-S', '-s', keys.sec, '-m', file, '-t', `orvane-bookings version:${version} arch:${processor}`]);
  return (await readFile(`${file}.minisig`)).toString('base64');
}

export async function startFakeUpdateServer() {
  const folder = await mkdtemp(path.join(tmpdir(), 'orvane-updates-'));
  try {
    const { ca, key, cert } = await makeCertificates(folder);
    const trusted = await makeKeyPair(folder, 'trusted');
    const stranger = await makeKeyPair(folder, 'stranger');
    const publicKey = (await readFile(trusted.pub)).toString('base64');
    const installTo = path.join(folder, 'installed-orvane-bookings');

    let check = { status: 204, body: '' };
    let packageReply = { status: 404, bytes: Buffer.from('') };
    const requests = [];

    const server = https.createServer({ key, cert }, (request, response) => {
      requests.push({ path: request.url });
      request.resume();
      if (request.url.startsWith(CHECK_PATH_PREFIX)) {
        const { status, body, delayMs = 0 } = check;
        setTimeout(() => {
          response.writeHead(status, status === 204 ? {} : { 'Content-Type': 'application/json' });
          response.end(body);
        }, delayMs);
      } else if (request.url === PACKAGE_PATH) {
        const { bytes } = packageReply;
        response.writeHead(packageReply.status, {
          'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length,
        });
        // A stalled package sends its first half, and the rest never.
        if (packageReply.stalled) response.write(bytes.subarray(0, Math.floor(bytes.length / 2)));
        else response.end(bytes);
      } else {
        response.writeHead(404, { 'Content-Type': 'application/json' });
        response.end('{"error":"Not found"}');
      }
    });
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(0, '127.0.0.1', resolve);
    });
    const { port } = server.address();

    return {
      hostArgs: ['--connect-to', `${PORTAL_HOST}:443:127.0.0.1:${port}`, '--ca-file', ca,
        '--updater-public-key', publicKey, '--install-updates-to', installTo],
      requests,
      // Announces `version` with `notes` (any text: it reaches the page as
      // data). `package` (by default a program this machine runs) is served
      // signed by the trusted key as the release of `version` for this
      // processor; `tampered` serves it with its last byte changed after
      // signing; `wrongKey` signs it with a key the host does not trust;
      // `signedAs` signs it as the release of another version, `signedFor`
      // for another processor; `stalled` sends half of it and then holds the
      // rest back until the server stops; `checkDelayMs` answers each check
      // that much later.
      async offer({ version, notes = '', package: given, tampered = false,
        wrongKey = false, signedAs = version, signedFor = PROCESSOR, stalled = false, checkDelayMs = 0 }) {
        const bytes = given ?? await programForThisProcessor();
        const signed = await signature(folder, wrongKey ? stranger : trusted, bytes, signedAs, signedFor);
        const served = Buffer.from(bytes);
        if (tampered) served[served.length - 1] ^= 0xff;
        packageReply = { status: 200, bytes: served, stalled };
        check = {
          status: 200,
          body: JSON.stringify({ version, notes, url: `https://${PORTAL_HOST}${PACKAGE_PATH}`, signature: signed }),
          delayMs: checkDelayMs,
        };
      },
      offerNothing() {
        check = { status: 204, body: '' };
      },
      failCheck(status = 500) {
        check = { status, body: '{"error":"The update service is down."}' };
      },
      failPackage(status = 404) {
        packageReply = { status, bytes: Buffer.from('{"error":"Not found"}') };
      },
      async installedPackage() {
        try { return await readFile(installTo); } catch { return null; }
      },
      // The updater reports "installing" before it writes the package.
      async writtenPackage(patienceMs = 10_000) {
        const deadline = Date.now() + patienceMs;
        for (;;) {
          const bytes = await this.installedPackage();
          if (bytes || Date.now() > deadline) return bytes;
          await new Promise((resolve) => { setTimeout(resolve, 50); });
        }
      },
      async stop() {
        const closed = new Promise((resolve) => server.close(resolve));
        server.closeAllConnections();
        await closed;
        await rm(folder, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(folder, { recursive: true, force: true });
    throw error;
  }
}
